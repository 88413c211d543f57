// The main window's file commands and the project operations they call.
#include "shell/main.h"

#include "errors/errors.h"
#include "objects/items_tree.h"
#include "properties/properties.h"
#include "shell/lua50.h"
#include "shell/menu_item.h"
#include "shell/project.h"
#include "shell/text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <initializer_list>
#include <utility>

namespace {

const QString ProjectFilter = QStringLiteral("Проект 'Talemill' (*.tlm)");

QString titleFor(const std::string &path)
{
    return QString::fromLatin1(BuilderTitle) + QStringLiteral(" - ") +
           QFile::decodeName(QByteArray::fromStdString(path));
}

// The project's folder and its file name without the extension: what
// Lua's messages about the project, its compiled game and its temporary
// file are named by.
std::vector<std::string> projectFileParts(const std::string &path)
{
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(path)));
    return {QFile::encodeName(file.absolutePath()).toStdString(),
            QFile::encodeName(file.completeBaseName()).toStdString()};
}

// Names for a question, the first twenty of them: a box listing a
// thousand would grow past the screen and hide its buttons.
QString namesInAQuestion(const std::vector<std::string> &uids)
{
    constexpr size_t shown = 20;
    QStringList names;
    for (size_t i = 0; i < uids.size() && i < shown; ++i)
        names << fromCp1251(uids[i]);
    QString text = names.join(QStringLiteral(", "));
    if (uids.size() > shown)
        text += QStringLiteral(" и ещё %1").arg(uids.size() - shown);
    return text;
}

// Why a text cannot be written when the tree holds objects it cannot name.
QString unnamedObjectsText(const std::vector<std::string> &uids)
{
    return QStringLiteral("текст проекта называет каждый объект переменной с его именем, а эти объекты дерева не "
                          "хранятся в переменных со своими именами: %1. Верните каждый объект в его переменную "
                          "или уберите его из дерева.")
        .arg(namesInAQuestion(uids));
}

// What a save that failed before its end left on disk.
QString leftFileText(bool existed)
{
    return existed ? QStringLiteral("Файл остался прежним.") : QStringLiteral("Файл не записан.");
}

struct Answer {
    QMessageBox::StandardButton button;
    QString caption;
};

// A question in a box titled as `window`, with the answers' buttons in order,
// captioned in Russian; the answer chosen.
int ask(QWidget *window, const QString &text, std::initializer_list<Answer> answers,
        QMessageBox::StandardButton byDefault)
{
    QMessageBox question(QMessageBox::Question, window->windowTitle(), text, QMessageBox::NoButton, window);
    for (const Answer &answer : answers)
        question.addButton(answer.button)->setText(answer.caption);
    question.setDefaultButton(byDefault);
    return question.exec();
}

} // namespace

void TMainWin::createFileMenu(QMenu *file)
{
    addMenuItem(file, "N13", QStringLiteral("&Новый"), QKeySequence(), [this] { N13Click(); });
    addMenuItem(file, "N1", QStringLiteral("&Открыть"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { N1Click(); });
    addMenuItem(file, "N4", QStringLiteral("&Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { N4Click(); });
    addMenuItem(file, "N8", QStringLiteral("С&охранить как..."), QKeySequence(), [this] { N8Click(); });
    addMenuItem(file, "N7", QStringLiteral("&Компилить"), QKeySequence(Qt::Key_F9), [this] { N7Click(); });
    file->addSeparator();
    addMenuItem(file, "N5", QStringLiteral("&Выход"), QKeySequence(), [this] { N5Click(); });
}

// The folder a file dialog starts in: the project's, once it has one (the
// current folder is the program's, which holds no projects).
QString TMainWin::dialogFolder() const
{
    if (b.host.ProjectPath == "test.tlm")
        return QString();
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(b.host.ProjectPath))).absolutePath();
}

void TMainWin::createDialogs()
{
    chooseOpenFile = [this] {
        QFileDialog dialog(this, QStringLiteral("Открыть проект"), dialogFolder(), ProjectFilter);
        dialog.setObjectName(QStringLiteral("OpenDialog"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    chooseSaveFile = [this] {
        QFileDialog dialog(this, QStringLiteral("Сохранить проект"), dialogFolder(), ProjectFilter);
        dialog.setObjectName(QStringLiteral("SaveDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(QStringLiteral("test.tlm"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    showError = [this](const QString &text) { QMessageBox::critical(this, windowTitle(), text); };
    confirmReplace = [this](const QString &names) {
        return ask(this,
                   QStringLiteral("В мире уже есть объекты с этими именами: %1. Вставка заменит их вместе со всем, "
                                  "чем они владеют, и ссылки на них пропадут. Вставить?")
                       .arg(names),
                   {{QMessageBox::Yes, QStringLiteral("Вставить")}, {QMessageBox::Cancel, QStringLiteral("Отмена")}},
                   QMessageBox::Cancel) == QMessageBox::Yes;
    };
    askToSave = [this] {
        return ask(this, QStringLiteral("Сохранить изменения в проекте?"),
                   {{QMessageBox::Save, QStringLiteral("Сохранить")},
                    {QMessageBox::Discard, QStringLiteral("Не сохранять")},
                    {QMessageBox::Cancel, QStringLiteral("Отмена")}},
                   QMessageBox::Save);
    };
    askToApplyVocabulary = [this] {
        return ask(this, QStringLiteral("В словаре есть слова, которые не записаны в файл. Применить их?"),
                   {{QMessageBox::Apply, QStringLiteral("Применить")},
                    {QMessageBox::Discard, QStringLiteral("Не применять")},
                    {QMessageBox::Cancel, QStringLiteral("Отмена")}},
                   QMessageBox::Apply);
    };
}

void TMainWin::useProjectPath(const std::string &path)
{
    b.host.ProjectPath = path;
    namedFiles_ = shownPaths(projectFileParts(path));
}

void TMainWin::setProjectPath(const std::string &path)
{
    useProjectPath(path);
    setWindowTitle(titleFor(path));
}

void TMainWin::N1Click()
{
    const QPointer<QWidget> before = QApplication::focusWidget();
    if (!mayDiscardWork())
        return;
    const QString chosen = chooseOpenFile();
    if (chosen.isEmpty()) {
        if (before) // asking left the control, as an edit in it had to be written
            before->setFocus();
        return;
    }
    // A file that does not open leaves the world as it was, and so the path:
    // a later Save must not write that world over the file.
    // The title names the file only once it is open.
    const std::string previous = b.host.ProjectPath;
    useProjectPath(QFile::encodeName(chosen).toStdString());
    b.properties->clearPendingEdit();
    const LuaHost::Loaded loaded = LoadProject(b.host.ProjectPath);
    b.items->Items->setFocus(); // the keyboard goes on in the world opened, or kept
    if (loaded == LuaHost::Loaded::NotCompiled) {
        useProjectPath(previous);
        return;
    }
    // A world that stopped halfway is not the file's: a save asks where it goes.
    setProjectPath(loaded == LuaHost::Loaded::Stopped ? "test.tlm" : b.host.ProjectPath);
    b.modified = loaded == LuaHost::Loaded::Stopped;
}

bool TMainWin::N4Click()
{
    b.items->RefreshWorld(b.items->selectedCaption());
    bool saved;
    if (b.host.ProjectPath == "test.tlm")
        saved = N8Click();
    else
        saved = SaveProject(b.host.ProjectPath);
    b.host.EnterProgramFolder();
    return saved;
}

bool TMainWin::N8Click()
{
    b.items->RefreshWorld(b.items->selectedCaption());
    b.properties->giveUpFocus();
    const QString chosen = chooseSaveFile();
    if (chosen.isEmpty())
        return false;
    const std::string path = QFile::encodeName(chosen).toStdString();
    if (!SaveProject(path))
        return false;
    setProjectPath(path);
    b.host.EnterProgramFolder();
    return true;
}

void TMainWin::N7Click()
{
    // Leaving the control being typed in (a method, a name, a parse-error
    // message) writes what it holds into the game; the keyboard then goes on
    // in it.
    const QPointer<QWidget> editing = leaveEditInProgress();
    CompileProject(b.host.ProjectPath);
    if (editing)
        editing->setFocus();
}

bool TMainWin::SaveProject(const std::string &target)
{
    b.items->Items->setFocus();
    if (target == "clipboard")
        return copyToClipboard();
    const ProjectNode world = b.items->projectNode(b.items->root());
    const QString shownTarget = QFile::decodeName(QByteArray::fromStdString(target));
    NewFile file(target);
    std::vector<std::string> unnamed;
    {
        WriteBehind behind(file);
        writeProjectScript(b.host, world, &unnamed, [&behind](std::string &piece) { behind.take(piece); });
    }
    if (!unnamed.empty()) {
        showError(QStringLiteral("Не удалось записать проект в файл %1: %2 %3")
                      .arg(shownTarget, unnamedObjectsText(unnamed), leftFileText(QFile::exists(shownTarget))));
        return false;
    }
    // The file is whole only once postsave.lua has appended the data: till
    // then the previous one is kept, to be put back if that fails.
    KeptFile previous(target);
    std::string error;
    if (!file.commit(&error)) {
        showError(
            QStringLiteral("Не удалось записать проект в файл %1: %2").arg(shownTarget, QString::fromUtf8(error)));
        return false;
    }
    // postsave.lua runs in the program folder: it gets the path in full.
    const std::string absolute = QFile::encodeName(QFileInfo(shownTarget).absoluteFilePath()).toStdString();
    b.RunLua("filename = " + luaQuoted(absolute, '\''));
    b.host.EnterProgramFolder();
    if (!b.RunLua("dofile 'postsave.lua'")) {
        showError(QStringLiteral("Не удалось записать проект в файл %1: postsave.lua не дописал в него данные "
                                 "объектов (причина — в консоли). %2")
                      .arg(shownTarget, previous.restore() ? leftFileText(previous.existed())
                                                           : QStringLiteral("Файл записан не полностью.")));
        return false;
    }
    b.modified = false;
    return true;
}

LuaHost::Loaded TMainWin::LoadProject(const std::string &path)
{
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    std::string bytes, error;
    if (!readFile(path, &bytes, &error) || !isProjectText(bytes, &error)) {
        showError(QStringLiteral("Не удалось открыть проект %1: %2").arg(shown, QString::fromUtf8(error)));
        return LuaHost::Loaded::NotCompiled;
    }
    bool lossy = false;
    std::string text = inCp1251(std::move(bytes), &lossy);
    if (lossy)
        showError(QStringLiteral("В проекте есть знаки, которых нет в кодировке Windows-1251; "
                                 "они заменены знаком «?»."));
    const LuaHost::Loaded loaded = b.host.RunLoadedText(withCrLfLines(std::move(text)));
    if (loaded == LuaHost::Loaded::Stopped) // its update_items () was not reached
        b.items->RefreshWorld("player");
    const std::string selected = b.items->selectedCaption();
    if (b.items->Items->currentItem())
        b.properties->ShowDataTree(selected, -1);
    b.errors->SelectFirstErrorKind();
    b.host.EnterProgramFolder();
    b.RunLua("dofile 'postload.lua'");
    if (loaded == LuaHost::Loaded::NotCompiled)
        showError(QStringLiteral("Не удалось открыть проект %1: это не текст проекта, Lua не может его прочитать "
                                 "(причина — в консоли). Проект остался прежним.")
                      .arg(shown));
    if (loaded == LuaHost::Loaded::Stopped)
        showError(QStringLiteral("Проект %1 открыт не полностью: его текст остановился на ошибке (причина — в "
                                 "консоли), и в мире только то, что успело создаться. Чтобы файл не был записан "
                                 "без остального, проект остался без имени: сохранение спросит, куда его записать.")
                      .arg(shown));
    return loaded;
}

void TMainWin::CopySubtree()
{
    QTreeWidgetItem *selected = b.items->Items->currentItem();
    if (selected && nodeCaption(selected) != "world")
        SaveProject("clipboard");
}

bool TMainWin::copyToClipboard()
{
    QTreeWidgetItem *selected = b.items->Items->currentItem();
    const std::string n = nodeCaption(selected);
    const ProjectNode subtree = b.items->projectNode(selected);
    std::vector<std::string> unnamed;
    std::string text = subtreeText(b.host, subtree, nodeCaption(selected->parent()), &unnamed);
    if (!unnamed.empty()) {
        showError(QStringLiteral("Не удалось скопировать %1: %2").arg(fromCp1251(n), unnamedObjectsText(unnamed)));
        return false;
    }
    if (!b.RunLua("temp = " + n + "\ndofile 'copynode.lua'")) {
        showError(QStringLiteral("Не удалось скопировать %1: copynode.lua не записал данные (причина — в консоли).")
                      .arg(fromCp1251(n)));
        return false;
    }
    std::string temp, error;
    if (!readFile("temp.lua", &temp, &error)) {
        showError(QStringLiteral("Не удалось прочитать temp.lua: %1").arg(QString::fromUtf8(error)));
        return false;
    }
    text += withCrLfLines(std::move(temp));
    QGuiApplication::clipboard()->setText(fromCp1251(text));
    return true;
}

void TMainWin::PasteSubtree()
{
    QTreeWidgetItem *selected = b.items->Items->currentItem();
    if (!selected)
        return;
    const std::string text = pasteText(toCp1251(QGuiApplication::clipboard()->text()), nodeCaption(selected));
    if (!mayReplaceObjectsOf(text))
        return;
    b.markModified();
    b.RunLua(loadChunk(text) + "; dofile 'postload.lua'; update_items()");
}

// A pasted create line replaces the object that already holds its name,
// with all it owns, and references to it are lost: the author is asked first.
bool TMainWin::mayReplaceObjectsOf(const std::string &text)
{
    const std::vector<std::string> taken = takenUids(b.host, text);
    return taken.empty() || confirmReplace(namesInAQuestion(taken));
}

void TMainWin::CompileProject(const std::string &path)
{
    const std::string target = compileTarget(path);
    b.ConsoleWrite(toCp1251(QFile::decodeName(QByteArray::fromStdString("filename = [[" + target + "]]"))), Command);
    b.ConsoleWrite("dofile 'compile.lua'", Command);
    b.RunLua("filename = " + luaQuoted(compiledPath(path), '\'') + "; dofile 'compile.lua'");
}
