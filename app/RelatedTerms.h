// The "Related Words" window: the words whose tweet or interval profile has a positive
// cosine similarity with a chosen word of the word interval model, with score and DF.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QRadioButton;
class QResizeEvent;
class QTreeWidget;

namespace quillmap {

class TextStream;

// Not modal. It keeps no matrices between fills: every fill, option change and re-centring
// reads the model it is given (the options and a double-click ask the main window for its
// current word model).
class RelatedTerms : public QWidget {
    Q_OBJECT
public:
    using ModelSource = std::function<std::shared_ptr<const TextStream>()>;
    // mainWordList: the main window's corpus word list, where a click on a row here selects
    // the same word. mainModel: the main window's current word model (may give null).
    RelatedTerms(QTreeWidget *mainWordList, ModelSource mainModel, QWidget *parent = nullptr);

    // Fills the window for the word (bytes, as the index holds it) and makes it the current
    // word. A word the model's index does not hold, or no model, leaves the window as it was.
    void ShowRelatedTerms(const std::shared_ptr<const TextStream> &TS, const std::string &TermStr);
    // The word last given to ShowRelatedTerms; the options recompute for it.
    const std::string &CurrentTerm() const { return CurrentTerm_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Load();
    void Form_Resize();
    void FeatureType_Click(int Index);
    void TermList_Click();
    void TermList_DblClick();
    void TermList_ColumnClick(int ColumnHeader);

    std::string CurrentTerm_;
    QPointer<QTreeWidget> mainWordList_;
    ModelSource mainModel_;

    QLabel *Heading = nullptr;
    std::array<QRadioButton *, 2> FeatureType{}; // 0 "Same Interval", 1 "Same Tweet"
    QTreeWidget *TermList = nullptr;
};

} // namespace quillmap
