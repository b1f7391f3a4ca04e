// A row of a term list that keeps its term's bytes and its cell texts itself, so that lists of
// many thousand terms fill, sort and empty fast; it sorts exactly as a plain row with the same
// texts does.
#pragma once

#include <QStringList>
#include <QTreeWidgetItem>

#include <string>

namespace quillmap {

class TermRow : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;

    // texts: the shown term, then the cells. The term's bytes find it again exactly also
    // when they are not UTF-8 and the shown text is a decoding of them.
    TermRow(std::string term, QStringList texts);

    const std::string &Term() const { return term_; }

    // The display (and edit) role of a column is its text; other roles as a plain row.
    QVariant data(int column, int role) const override;
    // On the texts of the list's sort column, as a plain row compares them (case-sensitive,
    // code unit by code unit, no locale), without wrapping each text in a QVariant.
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    std::string term_;
    QStringList texts_;
};

} // namespace quillmap
