// The method editor of the properties window: the source of a constructor,
// a catcher or an action, its keyword marking and auto-substitution.
#include "properties/properties.h"

#include "objects/items_tree.h"
#include "properties/editor_marks.h"
#include "properties/object_lua.h"
#include "properties/property_text.h"
#include "shell/menu_item.h"
#include "shell/text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// The rules of auto-substitution acting on the editor's own caret.
class EditorTypingTarget : public TypingTarget
{
public:
    explicit EditorTypingTarget(QPlainTextEdit &editor) : editor_(editor) {}

    QString caretLine() const override { return editor_.textCursor().block().text(); }
    int caretColumn() const override { return editor_.textCursor().positionInBlock(); }
    int caretPosition() const override { return editor_.textCursor().position(); }
    void setCaretPosition(int position) override
    {
        QTextCursor caret = editor_.textCursor();
        caret.setPosition(position);
        editor_.setTextCursor(caret);
    }
    void insertText(const QString &text) override
    {
        QTextCursor caret = editor_.textCursor();
        caret.insertText(text);
        editor_.setTextCursor(caret);
    }

private:
    QPlainTextEdit &editor_;
};

// Marking changes formats only: redrawing is suspended meanwhile and the
// change handler does not record it as an edit.
class MarkingScope
{
public:
    MarkingScope(QPlainTextEdit &editor, bool &marking) : editor_(editor), marking_(marking), was_(marking)
    {
        marking_ = true;
        editor_.viewport()->setUpdatesEnabled(false);
    }
    ~MarkingScope()
    {
        editor_.viewport()->setUpdatesEnabled(true);
        marking_ = was_;
    }

private:
    QPlainTextEdit &editor_;
    bool &marking_;
    bool was_;
};

} // namespace

QWidget *TPropertiesWin::createMethodPane()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    Begin = new QLabel(pane);
    Begin->setObjectName(QStringLiteral("Begin"));
    Begin->setAccessibleName(QStringLiteral("Заголовок функции"));
    Begin->setTextFormat(Qt::PlainText);
    Method = new QPlainTextEdit(pane);
    Method->setObjectName(QStringLiteral("Method"));
    Method->setAccessibleName(QStringLiteral("Текст метода"));
    Method->setLineWrapMode(QPlainTextEdit::NoWrap);
    Method->setTabChangesFocus(false); // Tab indents; Ctrl+Tab and F6 leave the editor
    Method->setTabStopDistance(Method->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    Method->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Method->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Method->setContextMenuPolicy(Qt::CustomContextMenu);
    Method->installEventFilter(this);
    End = new QLabel(pane);
    End->setObjectName(QStringLiteral("End"));
    End->setAccessibleName(QStringLiteral("Конец функции"));
    End->setTextFormat(Qt::PlainText);
    Begin->setBuddy(Method);
    layout->addWidget(Begin);
    layout->addWidget(Method, 1);
    layout->addWidget(End);
    createDataPane(pane);
    createPopupMenu2();

    connect(Method, &QPlainTextEdit::textChanged, this, [this] {
        if (!marking_)
            ObjNameChange(!settingMethodText_);
    });
    connect(Method, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu2->exec(Method->viewport()->mapToGlobal(at)); });
    return pane;
}

void TPropertiesWin::createPopupMenu2()
{
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N5 = PopupMenu2->addAction(QStringLiteral("Автоподстановки")); // N5Click: the check mark toggles itself
    N5->setObjectName(QStringLiteral("N5"));
    N5->setCheckable(true);
    N5->setChecked(true);
    PopupMenu2->addSeparator()->setObjectName(QStringLiteral("N6"));
    addMenuItem(PopupMenu2, "N7", QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V),
                [this] { N7Click(); });
    addMenuItem(PopupMenu2, "N8", QStringLiteral("Удалить строку"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                [this] { N8Click(); });
}

bool TPropertiesWin::methodEvent(QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            MethodExit();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Tab is text here; Ctrl+Tab and Ctrl+Shift+Tab leave the editor, as in
    // other editors that take Tab.
    if (key->modifiers() & Qt::ControlModifier && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_V) {
        N7Click();
        return true;
    }
    if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Y) {
        N8Click();
        return true;
    }
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
        undoOrRedo(key->matches(QKeySequence::Undo));
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return MethodKeyPress(u'\r');
    if (key->text().size() == 1)
        return MethodKeyPress(key->text()[0]);
    return false;
}

namespace
{

// Characters typed one after another: the run [start, end) of `longer`
// that `shorter` lacks, when that is all they differ by and it holds no
// line break; else start is -1 (a line break, a paste, a deletion, a
// completed block).
struct TypedRun {
    int start = -1, end = -1;
};

TypedRun typedRun(const QString &longer, const QString &shorter)
{
    const qsizetype extra = longer.size() - shorter.size();
    if (extra <= 0)
        return {};
    qsizetype at = 0;
    while (at < shorter.size() && longer[at] == shorter[at])
        ++at;
    const QStringView run = QStringView(longer).mid(at, extra);
    if (QStringView(longer).mid(at + extra) != QStringView(shorter).mid(at) || run.contains(u'\n'))
        return {};
    return {int(at), int(at + extra)};
}

} // namespace

// The document keeps the marks an edit made as steps of their own, after
// the edit's: a step back is taken until the text changes, and a step
// forward brings the text back and then the marks that followed it. The
// marks come back with their steps; marking meanwhile would add a step of
// its own.
bool TPropertiesWin::stepBack()
{
    const QTextDocument &document = *Method->document();
    const QString before = document.toPlainText();
    while (document.isUndoAvailable() && document.toPlainText() == before)
        Method->undo();
    return document.toPlainText() != before;
}

bool TPropertiesWin::stepForward()
{
    const QTextDocument &document = *Method->document();
    const QString before = document.toPlainText();
    while (document.isRedoAvailable() && document.toPlainText() == before)
        Method->redo();
    if (document.toPlainText() == before)
        return false;
    // The marks' steps move the caret to the words they mark: it goes back
    // where the edit left it.
    const int caret = Method->textCursor().position();
    while (document.isRedoAvailable()) {
        const QString text = document.toPlainText();
        Method->redo();
        if (document.toPlainText() != text) { // the next edit: left for the next step
            Method->undo();
            break;
        }
    }
    QTextCursor restored = Method->textCursor();
    restored.setPosition(caret);
    Method->setTextCursor(restored);
    return true;
}

// A run of characters typed one after another goes back, and comes again,
// as one step, as in a line edit; any other edit is a step of its own.
void TPropertiesWin::undoOrRedo(bool undo)
{
    const QScopedValueRollback<bool> restoring(restoringStep_, true);
    int edge = -1; // where the next step of the run must end (undo) or start (redo); -1 before the first
    for (;;) {
        const QString before = Method->toPlainText();
        if (!(undo ? stepBack() : stepForward()))
            return;
        const QString after = Method->toPlainText();
        const TypedRun run = undo ? typedRun(before, after) : typedRun(after, before);
        if (edge >= 0 && (run.start < 0 || (undo ? run.end : run.start) != edge)) { // not the run's: put it back
            if (undo)
                stepForward();
            else
                stepBack();
            return;
        }
        if (run.start < 0)
            return;
        edge = undo ? run.start : run.end;
    }
}

bool TPropertiesWin::MethodKeyPress(QChar typed)
{
    if (!N5->isChecked())
        return false;
    EditorTypingTarget target(*Method);
    return ::MethodKeyPress(typedHistory_, target, typed);
}

void TPropertiesWin::setMethodText(const QString &text)
{
    takePendingMethodText();
    settingMethodText_ = true;
    Method->setPlainText(text);
    settingMethodText_ = false;
}

void TPropertiesWin::ShowProperty(const std::string &id, const std::string &caption)
{
    if (caption == DataCaption) {
        ShowDataTree(id, -1);
        return;
    }
    const std::string key = captionToKey(caption);
    lua_State *L = b.host.state();
    if (!objectExists(L, id))
        return;
    setMethodText(fromCp1251(ideDataText(L, id, key)));
    const QTreeWidgetItem *node = b.items->Items->currentItem();
    const std::string parent = node && node->parent() ? nodeCaption(node->parent()) : std::string();
    const MethodFrame frame = methodFrame(key, id, parent, toCp1251(ObjName->text()));
    showMethodFrame(fromCp1251(frame.begin), fromCp1251(frame.end));
    MarkKeywords();
    Method->document()->clearUndoRedoStacks(); // the loaded source is where undo stops
}

void TPropertiesWin::MethodExit()
{
    const PendingEditRecord edit = PendingEdit();
    if (edit.objectId.empty() || edit.propertyCaption == DataCaption)
        return;
    // The same source defined again changes nothing a save writes, so it is
    // no unsaved work; a constructor, which runs again, may change data.
    const std::string key = captionToKey(edit.propertyCaption);
    const bool unchanged = key != "constructor" && ideDataText(b.host.state(), edit.objectId, key) == edit.methodText;
    for (const LuaStatement &statement : methodCommit(edit.objectId, edit.propertyCaption, edit.methodText)) {
        if (statement.echoed)
            b.echoAndRun(statement.text, !unchanged);
        else
            b.RunLua(statement.text);
    }
}

void TPropertiesWin::MarkKeywords()
{
    const MarkingScope scope(*Method, marking_);
    markKeywords(*Method->document());
    QTextCursor caret = Method->textCursor();
    caret.setPosition(0);
    Method->setTextCursor(caret);
    Method->mergeCurrentCharFormat(weightFormat(QFont::Normal));
}

void TPropertiesWin::MarkWordAtCaret()
{
    const MarkingScope scope(*Method, marking_);
    if (markWordAtCaret(*Method->document(), Method->textCursor().position()))
        Method->mergeCurrentCharFormat(weightFormat(QFont::Normal)); // text typed after a keyword is plain
}

void TPropertiesWin::N7Click()
{
    Method->paste();
    const int position = Method->textCursor().position();
    MarkKeywords();
    QTextCursor caret = Method->textCursor();
    caret.setPosition(position);
    Method->setTextCursor(caret);
}

void TPropertiesWin::N8Click()
{
    const QTextBlock block = Method->textCursor().block();
    int from = block.position();
    int to = from + block.length() - 1;
    // The line goes with its break: the one after it, or for the last line the one before.
    if (block.next().isValid())
        ++to;
    else if (from > 0)
        --from;
    QTextCursor line(Method->document());
    line.setPosition(from);
    line.setPosition(to, QTextCursor::KeepAnchor);
    line.removeSelectedText();
    Method->setTextCursor(line);
}
