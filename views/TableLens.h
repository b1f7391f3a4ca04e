// A scrollable grid view of a sparse matrix on a picture box: text, tile, line or bar cells.
#pragma once

#include "platform/PictureBox.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillmap {

class Prompter;
class SparseMatrixSingle;

// Cell coordinates: the picture's user scale is in cell units with y growing downward.
// Display column c (1..VisibleColumns) covers x from c to c + 1, display row r covers y from
// r to r + 1; the header row covers y 0..1 and the header column x HeaderLeft..1. Display
// column c shows data column FirstColumn + c - 1, display row r data row RowMap(r) (0: none).
//
// Cell style codes: 0 text, 1 tile, 2 line, 3 horizontal bar, 4 vertical bar.
//
// The grid is drawn in full into the picture's persistent image after every change; the
// cell cursor lives on the overlay alone, so moving it repaints two cells. In marked-rows
// mode every style draws the cells of the marked rows, text included.
//
// Calling order: InitializeTLCtl, SetNumDataTable, then the window, style and flags, then
// the names. Both set-up calls may be repeated; InitializeTLCtl replaces, never adds to,
// its connections to the controls.
class TableLens : public QObject {
    Q_OBJECT
public:
    // Messages (the render error) go through prompter, which must outlive the view.
    explicit TableLens(Prompter &prompter, QObject *parent = nullptr);
    ~TableLens() override;

    // Moved by every RowMarked assignment with index 1..RowCount: +1 for true, -1 for false,
    // whatever the row's mark was. Binding a table does not reset it.
    int32_t MarkedRowCount() const { return mMarkedRowCount; }
    // Indices outside 1..RowCount are ignored. No redraw.
    void SetRowMarked(int32_t index, bool value);
    // False outside 0..RowCount.
    bool RowMarked(int32_t index) const;
    // True shows the marked rows only. Redraws.
    void SetFilterRows(bool value);
    // Text cells show values divided by their column's norm. Redraws.
    void SetNormedCellValues(bool tf);
    bool NormedCellValues() const { return mNormedCellValues; }
    PictureBox *TLContainer() const { return TL; }
    // Numbers below 1 are ignored; otherwise layout and redraw.
    void SetVisibleRows(int32_t number);
    int32_t VisibleRows() const { return mVisibleRows; }
    void SetVisibleColumns(int32_t number);
    int32_t VisibleColumns() const { return mVisibleColumns; }
    // Advisory maxima measured by InitializeTLCtl: the picture's width in pixels, and the
    // text lines that fit its height minus one.
    int32_t MaxVisibleColumns() const { return mMaxVisibleColumns; }
    int32_t MaxVisibleRows() const { return mMaxVisibleRows; }
    // Accepted and ignored; the getters always give 0.
    void SetForeColour(Colour) {}
    Colour ForeColour() const { return 0; }
    void SetBackColour(Colour) {}
    Colour BackColour() const { return 0; }
    // No redraw.
    void SetHeaderForeColour(Colour c) { mHeaderForeColour = c; }
    Colour HeaderForeColour() const { return mHeaderForeColour; }
    void SetHeaderBackColour(Colour c) { mHeaderBackColour = c; }
    Colour HeaderBackColour() const { return mHeaderBackColour; }
    // Any value is stored (only 0-4 draw cells); the layout may change it again. Redraws.
    void SetCellStyle(uint8_t style);
    uint8_t CellStyle() const { return mCellStyle; }
    // Names are bytes, shown decoded as plain text. Indices outside 0..RowCount are ignored.
    // Redraws only when index is the last row of the window.
    void SetRowName(int32_t index, const std::string &nameStr);
    std::string RowName(int32_t index) const;
    void SetColumnName(int32_t index, const std::string &nameStr);
    std::string ColumnName(int32_t index) const;
    // The table's raw value, 0 outside the table or before binding.
    float CellValue(int32_t row, int32_t col) const;
    // A row (column) in 1..RowCount (ColCount) becomes the cursor's; any other leaves that
    // coordinate. No scrolling. Redraws.
    void MoveCursor(int32_t row = 0, int32_t column = 0);
    // Binds a table: names, marks, window, cursor and scroll ranges start afresh. The
    // shared form keeps the table alive while bound; the reference form leaves that to the
    // caller, who must bind again before the table goes. Always false.
    bool SetNumDataTable(std::shared_ptr<const SparseMatrixSingle> dataTable);
    bool SetNumDataTable(const SparseMatrixSingle &dataTable);
    // Sets the view up on its controls. Without a picture box one named "TargetPictureBox"
    // is added to targetForm (hidden). Scroll bars not given keep the previous ones. Always false.
    bool InitializeTLCtl(QWidget *targetForm, PictureBox *targetPictureBox = nullptr,
                         QScrollBar *targetHScroll = nullptr, QScrollBar *targetVScroll = nullptr);
    // Lays the view out again for its picture's current size and redraws it, as after a
    // resize of the picture (the cell size, and with it the decimals and the automatic style
    // change, follow the picture's size). Nothing before a table is bound.
    void Refresh();

    // --- state, read-only ---
    int32_t FirstRow() const { return mFirstRow; }
    int32_t FirstColumn() const { return mFirstColumn; }
    int32_t CursorRow() const { return mCursorRow; }
    int32_t CursorColumn() const { return mCursorColumn; }
    int32_t HoverRow() const { return mHoverRow; }
    int32_t HoverColumn() const { return mHoverColumn; }
    bool FilterRows() const { return mFilterRows; }
    int16_t Decimals() const { return mDecimals; }
    float HeaderLeft() const { return mHeaderLeft; }
    int16_t HScrollStep() const { return mHScrollStep; }
    int16_t VScrollStep() const { return mVScrollStep; }
    // The data row shown in display row r by the last drawing; 0 for none.
    int32_t RowMap(int32_t r) const;
    QScrollBar *HScroll() const { return mHScroll; }
    QScrollBar *VScroll() const { return mVScroll; }
    QWidget *HostForm() const { return mHostForm; }

signals:
    // Raised by the layout when it changes the style itself, before the drawing that follows.
    void CellStyleChanged(int style);
    // Every mouse move over a data cell: the hovered data column first, then the data row.
    void CellMouseOver(int column, int row);
    // A left click on a data cell, after the cursor has moved there.
    void CellMouseClick(int row, int column, int button);
    // Declared for owners; never raised.
    void NewSelection(int row, int column);

private:
    void bind(std::shared_ptr<const SparseMatrixSingle> table);
    void RenderView();
    void DrawCursor(float y);
    void UpdateLayout();
    void drawRowHeader(int32_t r, int32_t dataRow, bool marked);
    void drawCells(int32_t shownRows);
    int32_t rowCount() const;
    int32_t colCount() const;
    // The data cell under (x, y): false for a point in a header, past the last display row
    // or column, or past the table's last column. A display row that shows no data row gives
    // data row 0.
    bool cellAt(float x, float y, int32_t &dataRow, int32_t &dataColumn) const;

    // Handlers of the controls.
    void HScroll_Change();
    void VScroll_Change();
    void TL_KeyDown(int keyCode);
    void TL_MouseDown(int button, float x, float y);
    void TL_MouseMove(float x, float y);

    Prompter &prompter_;
    QPointer<PictureBox> TL;
    QPointer<QScrollBar> mHScroll;
    QPointer<QScrollBar> mVScroll;
    QPointer<QWidget> mHostForm;
    std::vector<QMetaObject::Connection> connections_;

    std::shared_ptr<const SparseMatrixSingle> mDataTable;
    // The names set since the last binding; a row or column without one is named "R" or "C"
    // and its number (index 0: ""). The indices 0..mNameRows (mNameColumns) take names: the
    // table's size when it was bound. Kept as the names set only, so that binding a table of
    // a million columns costs nothing per column.
    std::unordered_map<int32_t, std::string> mRowNames, mColumnNames;
    int32_t mNameRows = -1, mNameColumns = -1; // no names before the first binding
    std::vector<char> mRowMarked;
    int32_t mMarkedRowCount = 0;
    bool mFilterRows = false;
    bool mNormedCellValues = false;
    int32_t mFirstRow = 0, mFirstColumn = 0;
    int32_t mVisibleRows = 0, mVisibleColumns = 0;
    int32_t mMaxVisibleRows = 0, mMaxVisibleColumns = 0;
    uint8_t mCellStyle = 0;
    int16_t mDecimals = 0;
    float mHeaderLeft = 0;
    // Display rows 0..min(VisibleRows, RowCount); display rows beyond show no data row.
    std::vector<int32_t> mRowMap;
    Colour mCellForeColour = 0, mHeaderForeColour = 0, mHeaderBackColour = 0, mMarkColour = 0;
    float mCellInsetX = 0, mCellInsetY = 0;
    int32_t mCursorRow = 0, mCursorColumn = 0;
    int32_t mHoverRow = 0, mHoverColumn = 0;
    int16_t mHScrollStep = 0, mVScrollStep = 0;

    std::vector<float> cells_; // scratch: shown rows x visible columns, reused between drawings
};

} // namespace quillmap
