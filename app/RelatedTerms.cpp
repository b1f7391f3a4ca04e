#include "app/RelatedTerms.h"
#include "app/HeaderAlignedDelegate.h"
#include "app/SortedTreeList.h"
#include "engine/Numbers.h"
#include "engine/SparseMatrixSingle.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"
#include "platform/BusyPointer.h"
#include "platform/UiHost.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTreeWidget>

#include <algorithm>

namespace quillmap {

namespace {

int twips(int value) { return (value + 7) / 15; } // 15 twips per pixel, nearest

// The client area of the window: 5490 x 4125 twips; the list ends 150 twips above the bottom.
constexpr int kClientWidth = 5490;
constexpr int kClientHeight = 4125;
constexpr int kListTop = 960;
constexpr int kListBottomMargin = 150;

QFont calibri(double points, bool bold) {
    QFont font(QStringLiteral("Calibri"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

RelatedTerms::RelatedTerms(QTreeWidget *mainWordList, ModelSource mainModel, QWidget *parent)
    : QWidget(parent, Qt::Window), mainWordList_(mainWordList), mainModel_(std::move(mainModel)) {
    setObjectName(QStringLiteral("RelatedTerms"));
    setAttribute(Qt::WA_DeleteOnClose); // closing unloads it; the next double-click loads it afresh
    setWindowTitle(QStringLiteral("Related Words"));
    setFont(calibri(9, false));

    Heading = new QLabel(this);
    Heading->setObjectName(QStringLiteral("Heading"));
    Heading->setTextFormat(Qt::PlainText);
    Heading->setFont(calibri(12, true));
    Heading->setGeometry(twips(120), twips(120), twips(5175), twips(375));

    FeatureType[0] = new QRadioButton(QStringLiteral("Same Interval"), this);
    FeatureType[1] = new QRadioButton(QStringLiteral("Same Tweet"), this);
    const int optionLeft[] = {240, 3000}, optionWidth[] = {2415, 2175};
    for (int i = 0; i < 2; ++i) {
        FeatureType[i]->setObjectName(QStringLiteral("FeatureType(%1)").arg(i));
        FeatureType[i]->setFont(calibri(9.75, true));
        // At least the designed 195 twips high, more when the font needs it.
        FeatureType[i]->setGeometry(twips(optionLeft[i]), twips(720), twips(optionWidth[i]),
                                    std::max(twips(195), FeatureType[i]->sizeHint().height()));
        connect(FeatureType[i], &QRadioButton::clicked, this, [this, i] { FeatureType_Click(i); });
    }
    FeatureType[0]->setChecked(true);

    TermList = new QTreeWidget(this);
    TermList->setObjectName(QStringLiteral("TermList"));
    TermList->setFont(calibri(9.75, false));
    TermList->setRootIsDecorated(false);
    TermList->setAllColumnsShowFocus(true);
    TermList->setUniformRowHeights(true);
    TermList->setItemDelegate(new HeaderAlignedDelegate(TermList));
    TermList->setGeometry(twips(120), twips(kListTop), twips(5295), twips(3015));
    connect(TermList, &QTreeWidget::itemClicked, this, [this] { TermList_Click(); });
    connect(TermList, &QTreeWidget::itemDoubleClicked, this, [this] { TermList_DblClick(); });
    connect(SortedTreeList::Of(TermList), &SortedTreeList::ColumnClick, this, &RelatedTerms::TermList_ColumnClick);

    // The user can change only the height.
    setFixedWidth(twips(kClientWidth));
    resize(twips(kClientWidth), twips(kClientHeight));
    Form_Load();
}

// The three columns, sorted on "Score", descending.
void RelatedTerms::Form_Load() {
    TermList->setColumnCount(3);
    TermList->setHeaderLabels({QStringLiteral("Term"), QStringLiteral("Score"), QStringLiteral("DF")});
    TermList->header()->setStretchLastSection(false);
    for (int i = 0; i < 3; ++i) {
        TermList->setColumnWidth(i, twips(1024));
        TermList->headerItem()->setTextAlignment(i, (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    SortedTreeList::Of(TermList)->Sort(1, 1);
}

void RelatedTerms::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// The list follows the window's height, never below a height of 0; the width is fixed.
void RelatedTerms::Form_Resize() {
    TermList->resize(TermList->width(), std::max(0, height() - twips(kListTop) - twips(kListBottomMargin)));
}

// The current word changes only with the list: a word the index does not hold leaves both,
// so the options keep recomputing the list that is shown.
void RelatedTerms::ShowRelatedTerms(const std::shared_ptr<const TextStream> &TS, const std::string &TermStr) {
    if (!TS || !TS->TDM || !TS->TIFM) return;
    const TermDocumentMatrix &index = *TS->TDM;
    const int32_t i = index.TermIndex(TermStr);
    if (i < 1) return;
    CurrentTerm_ = TermStr;
    BusyPointer busy;

    // Each term's profile becomes a column: its weighted counts over the tweets, or its
    // shares over the intervals.
    SparseMatrixSingle S;
    S.SetMatrix(FeatureType[1]->isChecked() ? index.TDM : *TS->TIFM);
    S.Transpose();
    SparseVectorSingle V = S.GetSimilarityVector(i, S, 2);

    Heading->setText(QStringLiteral("Terms that co-occur with '") + DisplayText(index.Term(i)) + QStringLiteral("'"));
    QList<QTreeWidgetItem *> rows;
    rows.reserve(V.NZElementCount());
    int32_t e = V.FirstElementIndex();
    for (int32_t k = 0; k < V.NZElementCount(); ++k, e = V.NextElementIndex()) {
        const float v = V.Value(e);
        if (!(v > 0)) continue;
        const QString score = QString::fromStdString(FormatPattern(v, "0.000"));
        const QString df = QString::fromStdString(FormatPattern(index.DocFreq(e), "0000"));
        rows << SortedTreeList::NewRow(index.Term(e), {score, df});
    }
    SortedTreeList *list = SortedTreeList::Of(TermList);
    list->Refill(rows);
    if (TermList->topLevelItemCount() > 0) list->SelectRow(TermList->topLevelItem(0));
}

void RelatedTerms::FeatureType_Click(int) { ShowRelatedTerms(mainModel_ ? mainModel_() : nullptr, CurrentTerm_); }

// Selects the word in the main window's word list; that selection is no click there.
void RelatedTerms::TermList_Click() {
    QTreeWidgetItem *row = SortedTreeList::Of(TermList)->SelectedRow();
    if (!row || !mainWordList_) return;
    SortedTreeList *words = SortedTreeList::Of(mainWordList_);
    if (QTreeWidgetItem *found = words->FindRow(SortedTreeList::RowTerm(row))) words->SelectRow(found);
}

void RelatedTerms::TermList_DblClick() {
    QTreeWidgetItem *row = SortedTreeList::Of(TermList)->SelectedRow();
    if (!row) return;
    ShowRelatedTerms(mainModel_ ? mainModel_() : nullptr, SortedTreeList::RowTerm(row));
}

void RelatedTerms::TermList_ColumnClick(int ColumnHeader) { SortedTreeList::Of(TermList)->SortByHeader(ColumnHeader); }

} // namespace quillmap
