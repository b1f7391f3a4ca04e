// Table lens: the handlers of its scroll bars, keys and mouse.
#include "views/TableLens.h"

#include "engine/Numbers.h"
#include "engine/SparseMatrixSingle.h"
#include "platform/UiHost.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quillmap {

namespace {

// First row (column) for a scroll position: step x position + 1, pulled back so that the
// window does not run past the last row (column), never below 1.
int32_t firstForPosition(int position, int16_t step, int32_t visible, int32_t count) {
    long long first = static_cast<long long>(step) * position + 1;
    if (first + visible - 1 > count) first = static_cast<long long>(count) - visible + 1;
    return static_cast<int32_t>(std::clamp<long long>(first, 1, INT32_MAX));
}

} // namespace

void TableLens::HScroll_Change() {
    if (!mDataTable || !mHScroll) return;
    mFirstColumn = firstForPosition(mHScroll->value(), mHScrollStep, mVisibleColumns, colCount());
    RenderView();
}

void TableLens::VScroll_Change() {
    if (!mDataTable || !mVScroll) return;
    mFirstRow = firstForPosition(mVScroll->value(), mVScrollStep, mVisibleRows, rowCount());
    RenderView();
}

void TableLens::TL_KeyDown(int keyCode) {
    if (!mDataTable) return;
    switch (keyCode) {
    case 37: --mCursorColumn; break;
    case 38: --mCursorRow; break;
    case 39: ++mCursorColumn; break;
    case 40: ++mCursorRow; break;
    default: return;
    }
    mCursorColumn = std::max<int32_t>(1, std::min(mCursorColumn, colCount()));
    mCursorRow = std::max<int32_t>(1, std::min(mCursorRow, rowCount()));

    // The window follows a cursor that leaves it by one step; one drawing serves both axes.
    bool redraw = false;
    if (mCursorColumn < mFirstColumn) {
        mFirstColumn = mCursorColumn;
        redraw = true;
    } else if (static_cast<long long>(mCursorColumn) == static_cast<long long>(mFirstColumn) + mVisibleColumns) {
        ++mFirstColumn;
        redraw = true;
    }
    if (mCursorRow < mFirstRow) {
        mFirstRow = mCursorRow;
        redraw = true;
    } else if (static_cast<long long>(mCursorRow) == static_cast<long long>(mFirstRow) + mVisibleRows) {
        ++mFirstRow;
        redraw = true;
    }
    if (redraw) RenderView(); // ends with the cursor overlay
    else DrawCursor(0);
}

bool TableLens::cellAt(float x, float y, int32_t &dataRow, int32_t &dataColumn) const {
    if (!(x >= 1) || !(y >= 1)) return false; // headers (and undefined positions)
    const double cx = std::floor(static_cast<double>(x)), ry = std::floor(static_cast<double>(y));
    if (cx > mVisibleColumns || ry > mVisibleRows) return false;
    const long long column = static_cast<long long>(mFirstColumn) + static_cast<long long>(cx) - 1;
    if (column > colCount()) return false;
    // A display row that shows no data row (past the last marked row, or past the last data
    // row of a window taller than the table) stands for data row 0.
    const int32_t row = RowMap(static_cast<int32_t>(ry));
    dataRow = row;
    dataColumn = static_cast<int32_t>(column);
    return true;
}

void TableLens::TL_MouseDown(int button, float x, float y) {
    if (!mDataTable || button != 1) return;
    if (!(y >= 1)) return; // header row, the corner included
    if (x < 1) {
        // Header column: a row's header box marks or unmarks it.
        const double ry = std::floor(static_cast<double>(y));
        if (ry > mVisibleRows) return;
        const int32_t m = RowMap(static_cast<int32_t>(ry));
        if (m != 0) SetRowMarked(m, !RowMarked(m)); // the header of a row without data only redraws
        RenderView();
        return;
    }
    int32_t row = 0, column = 0;
    if (!cellAt(x, y, row, column)) return;
    mCursorColumn = column;
    mCursorRow = row;
    DrawCursor(y);
    emit CellMouseClick(mCursorRow, mCursorColumn, button);
}

void TableLens::TL_MouseMove(float x, float y) {
    if (!mDataTable) return;
    int32_t row = 0, column = 0;
    if (!cellAt(x, y, row, column)) return;
    mHoverColumn = column;
    mHoverRow = row;
    const float v = mDataTable->Value(mHoverRow, mHoverColumn);
    if (TL) {
        TL->SetToolTipText(DisplayText(RowName(mHoverRow)) + QLatin1String("(R") +
                           QString::fromStdString(FormatInt(mHoverRow)) + QLatin1String(") , ") +
                           DisplayText(ColumnName(mHoverColumn)) + QLatin1String("(C") +
                           QString::fromStdString(FormatInt(mHoverColumn)) + QLatin1String("): ") +
                           QString::fromStdString(FormatPattern(v, "0.000")));
    }
    emit CellMouseOver(mHoverColumn, mHoverRow);
}

} // namespace quillmap
