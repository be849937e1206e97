// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "Artwork.h"
#include "DialogLayout.h"
#include "DroppedItems.h"
#include "FilePicker.h"
#include "IconLabel.h"
#include "LauncherEntry.h"
#include "MessageBox.h"
#include "Placement.h"
#include "ProgressWindow.h"
#include "RegisteredMessage.h"
#include "RegisteredMessages.h"

#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace {
constexpr QSize kButtonFaceSize(229, 36);
constexpr QSize kTipIconSize(64, 64);

const char* kUnpackText = QT_TRANSLATE_NOOP("MainWindow", "Unpack ZIP or RAR file");
const char* kZipFileText = QT_TRANSLATE_NOOP("MainWindow", "Create ZIP from file");
const char* kZipFolderText = QT_TRANSLATE_NOOP("MainWindow", "Create ZIP from folder");

QLabel* StaticText(QWidget* parent, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, parent);
    QFontMetrics metrics(label->font());
    QRect box = rect;
    const bool oneLine = rect.height() < 2 * metrics.lineSpacing();
    if (oneLine) {
        // A font wider than the layout was drawn for would wrap a one-line box
        // and hide its end: the box grows about its middle instead, which keeps
        // centred captions centred, and stays inside the window.
        const int margin = platform::DialogUnits(parent).X(7);
        const int widest = parent->width() - 2 * margin;
        const int needed = std::min(metrics.horizontalAdvance(label->text()) + 2, widest);
        if (needed > box.width()) {
            box.setLeft(rect.center().x() - needed / 2);
            box.setWidth(needed);
            box.moveLeft(std::clamp(box.left(), margin, parent->width() - margin - box.width()));
        }
        box.setHeight(std::max(box.height(), metrics.height()));
    }
    label->setGeometry(box);
    // Static text in a dialog starts at the top; boxes of two lines or more wrap.
    label->setWordWrap(!oneLine);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QGroupBox* GroupBox(QWidget* parent, const QString& title, const QRect& rect)
{
    auto* box = new QGroupBox(title, parent);
    box->setGeometry(rect);
    return box;
}

QPushButton* PictureButton(QWidget* parent, const char* objectName, const QString& lettering, const QRect& rect)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(rect);
    button->setFocusPolicy(Qt::StrongFocus);
    // The picture carries the label; screen readers and tool tips get it as text.
    button->setAccessibleName(lettering);
    button->setToolTip(lettering);
    return button;
}

// How a ZIP archive looks in the user's file manager, which is what the tip
// points at: the icon theme's own ZIP icon, else its generic archive icon,
// else our own picture.
QIcon ZipFileIcon()
{
    const QMimeType zip = QMimeDatabase().mimeTypeForName(QStringLiteral("application/zip"));
    for (const QString& name : {zip.iconName(), zip.genericIconName()}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return artwork::SvgIcon(artwork::kTipIcon);
}

void MakeCaptionBold(QGroupBox* box)
{
    QFont font = box->font();
    font.setWeight(QFont::Bold);
    box->setFont(font);
}
}  // namespace

MainWindow::MainWindow(std::vector<std::string> commandLinePaths, PathAction action)
    : m_icon(ApplicationIcon()), m_commandLinePaths(std::move(commandLinePaths)), m_commandLineAction(action)
{
    // A window of its own (not a dialog of another) so the desktop lists it
    // and offers to minimise it; fixed size, so no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Dialog"));
    platform::SetDialogClientSize(this, 224, 286);
    CreateControls();
    setAcceptDrops(true);
}

MainWindow::~MainWindow()
{
    // Also when the run ends without done(), e.g. the session closing the program.
    OnDestroy();
}

QIcon MainWindow::ApplicationIcon()
{
    return artwork::SvgIcon(artwork::kApplicationIcon);
}

void MainWindow::CreateControls()
{
    platform::DialogUnits du(this);

    // Made in reading order, which screen readers follow; a box's contents come
    // after it and so are drawn over it. Only the buttons take the focus, so the
    // keyboard goes from button to button in the same order.
    m_unpackGroup = GroupBox(this, tr("Unpack ZIP or RAR file"), du.Rect(7, 7, 210, 80));
    m_unpackGroup->setObjectName("unpackGroup");
    StaticText(this, tr("Click this button and select a file to unpack"), du.Rect(42, 18, 138, 11));
    m_unpackButton = PictureButton(this, "unpackButton", tr(kUnpackText), du.Rect(28, 32, 166, 36));
    StaticText(this, tr("That's all there is to it!"), du.Rect(75, 71, 73, 9));

    m_createGroup = GroupBox(this, tr("Create ZIP"), du.Rect(7, 92, 210, 127));
    m_createGroup->setObjectName("createGroup");
    StaticText(this, tr("Click one of these buttons to create a ZIP from a file or folder"), du.Rect(13, 106, 198, 12));
    m_zipFileButton = PictureButton(this, "zipFileButton", tr(kZipFileText), du.Rect(28, 121, 166, 36));
    m_zipFolderButton = PictureButton(this, "zipFolderButton", tr(kZipFolderText), du.Rect(28, 165, 166, 36));
    StaticText(this, tr("That's all there is to it!"), du.Rect(75, 205, 73, 8));

    GroupBox(this, tr("Tip"), du.Rect(7, 225, 210, 54))->setObjectName("tipGroup");
    StaticText(this, tr("If you see a file with this image:"), du.Rect(24, 241, 105, 9));
    m_tipIcon = new IconLabel(this);
    m_tipIcon->setObjectName("tipIcon");
    m_tipIcon->move(du.X(163), du.Y(234));
    m_tipIcon->setAccessibleName(tr("Stavemere archive icon"));
    StaticText(this, tr("You only have to double-click it to unpack the file"), du.Rect(23, 252, 137, 18));

    connect(m_unpackButton, &QPushButton::clicked, this, [this] { OnUnpackButton(); });
    connect(m_zipFileButton, &QPushButton::clicked, this, [this] { OnZipFileButton(); });
    connect(m_zipFolderButton, &QPushButton::clicked, this, [this] { OnZipFolderButton(); });
}

void MainWindow::Run()
{
    Initialise();
    exec();
}

void MainWindow::Initialise()
{
    m_initialised = true;
    setWindowIcon(m_icon);
    m_tipIcon->SetIcon(ZipFileIcon(), kTipIconSize);
    m_desktopSession = platform::LauncherEntry::Available();
    m_pickers = m_desktopSession ? PickerStyle::Desktop : PickerStyle::Toolkit;
    setWindowTitle(QStringLiteral("Stavemere " STAVEMERE_VERSION));
    MakeCaptionBold(m_unpackGroup);
    MakeCaptionBold(m_createGroup);
    SetButtonFaces();
    if (!m_commandLinePaths.empty())
        platform::PostRegisteredMessage(this, WM_START_COMMAND_LINE_JOB);
    RestorePlacement();
}

void MainWindow::SetButtonFaces()
{
    const std::tuple<QPushButton*, const char*, const char*> faces[] = {
        {m_unpackButton, artwork::kUnpackButton, kUnpackText},
        {m_zipFileButton, artwork::kZipFileButton, kZipFileText},
        {m_zipFolderButton, artwork::kZipFolderButton, kZipFolderText},
    };
    for (const auto& [button, resource, lettering] : faces) {
        // The pictures spell the English text; another language's is drawn as text.
        const QString translated = tr(lettering);
        const QString drawn = translated == QString::fromUtf8(lettering) ? QString() : translated;
        // The window's palette, not the button's: on a theme change the window
        // hears of it before its children have taken the new colours.
        button->setIcon(artwork::ButtonFace(resource, palette().color(QPalette::ButtonText), drawn));
        // Shrunk only if a small dialog font made the button narrower than the picture.
        QSize room = (button->size() - QSize(8, 8)).expandedTo(QSize(1, 1));
        QSize face = kButtonFaceSize;
        if (face.width() > room.width() || face.height() > room.height())
            face = kButtonFaceSize.scaled(room, Qt::KeepAspectRatio);
        button->setIconSize(face);
    }
}

void MainWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The lettering follows the theme's text colour, also when the theme changes.
    if (m_initialised && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        SetButtonFaces();
}

void MainWindow::RestorePlacement()
{
    // A stored minimised or maximised state is never restored: the window opens normal.
    WindowPlacement placement;
    if (ReadPlacement(placement))
        ApplyPlacement(this, placement);
    showNormal();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first show is when the desktop has an entry for the window.
    if (!m_taskbarButtonCreated) {
        m_taskbarButtonCreated = true;
        platform::PostRegisteredMessage(this, WM_TASKBAR_BUTTON_CREATED);
    }
}

void MainWindow::customEvent(QEvent* event)
{
    if (event->type() == WM_START_COMMAND_LINE_JOB)
        OnStartCommandLineJob();
    else if (event->type() == WM_TASKBAR_BUTTON_CREATED)
        OnTaskbarButtonCreated();
    else
        QDialog::customEvent(event);
}

std::string MainWindow::PickFile(const QString& desktopName, const char* desktopPattern, const QString& desktopTitle,
    const QString& toolkitName, const char* toolkitPattern, const QString& moreName, const std::string& morePattern)
{
    platform::PickRequest request;
    request.owner = this;
    request.moreName = moreName.toStdString();
    request.morePattern = morePattern;
    if (m_pickers == PickerStyle::Desktop) {
        request.kind = platform::PickerKind::ModernFile;
        request.title = desktopTitle.toStdString();
        request.filterName = desktopName.toStdString();
        request.filterPattern = desktopPattern;
    } else {
        request.kind = platform::PickerKind::OlderFile;
        request.filterName = toolkitName.toStdString();
        request.filterPattern = toolkitPattern;
    }
    return platform::PickPath(request);
}

std::string MainWindow::PickFolder(const QString& title)
{
    platform::PickRequest request;
    request.owner = this;
    request.title = title.toStdString();
    if (m_pickers == PickerStyle::Desktop) {
        request.kind = platform::PickerKind::ModernFolder;
        return platform::PickPath(request);
    }
    request.kind = platform::PickerKind::OlderFolder;
    request.initialFolder = m_lastFolder;
    // Remembered whatever the outcome: a cancelled browse preselects nothing next time.
    m_lastFolder = platform::PickPath(request);
    return m_lastFolder;
}

JobOutcome MainWindow::RunJob(const JobRequest& request)
{
    ProgressWindow window(this);
    return window.Run(request);
}

void MainWindow::OnUnpackButton()
{
    // The first entry stays as it always was; the second has every name the jobs take.
    std::string path = PickFile(tr("ZIP and RAR files"), "*.zip;*.rar;", tr("Select a ZIP or RAR file to unpack"),
        tr("Zip and rar files"), "*.zip;*.rar", tr("All supported archives"), UnpackPatterns());
    if (path.empty()) {
        platform::ShowMessageBox(this, tr("No file selected").toStdString(), platform::MessageIcon::Error);
        return;
    }
    RunJob(UnpackRequestFor(path));
}

void MainWindow::OnZipFileButton()
{
    std::string path =
        PickFile(tr("All files"), "*.*", tr("Select a file to compress into a zip file"), tr("All files"), "*.*");
    if (path.empty()) {
        platform::ShowMessageBox(this, tr("No file selected").toStdString(), platform::MessageIcon::Error);
        return;
    }
    RunJob({JobKind::PackFile, path});
}

void MainWindow::OnZipFolderButton()
{
    std::string path = PickFolder(tr("Select a folder to compress into a zip file"));
    if (path.empty()) {
        platform::ShowMessageBox(this, tr("No folder selected").toStdString(), platform::MessageIcon::Error);
        return;
    }
    RunJob({JobKind::PackFolder, path});
}

void MainWindow::OnStartCommandLineJob()
{
    // One progress window per path, in order: a failed or cancelled job ends
    // only itself, and the next path still runs.
    for (const std::string& path : m_commandLinePaths) {
        const JobOutcome outcome =
            RunJob(m_commandLineAction == PathAction::Pack ? PackRequestFor(path) : UnpackRequestFor(path));
        // A refused path, an error and a Cancel all count: whoever started
        // the program (a script, a file manager) learns not all was done.
        if (outcome.kind != JobOutcome::Kind::Succeeded)
            m_commandLineJobFailed = true;
    }
    done(QDialog::Rejected);
}

namespace {
// The items are only read, so the drop is always a copy: accepting a move
// would let the program they came from delete them.
std::vector<std::string> AcceptAsCopy(QDropEvent* event)
{
    std::vector<std::string> paths;
    if (event->possibleActions() & Qt::CopyAction)
        paths = LocalPathsOf(event->mimeData());
    if (!paths.empty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    return paths;
}
}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    AcceptAsCopy(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    AcceptAsCopy(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths = AcceptAsCopy(event);
    if (paths.empty())
        return;
    m_droppedPaths.insert(m_droppedPaths.end(), paths.begin(), paths.end());
    // The jobs run once the drop has returned: the program the items were
    // dragged from waits until it does.
    QTimer::singleShot(0, this, [this] { RunDroppedJobs(); });
}

void MainWindow::RunDroppedJobs()
{
    // Items dropped while jobs run join the end of the queue.
    if (m_runningDroppedJobs)
        return;
    m_runningDroppedJobs = true;
    while (!m_droppedPaths.empty()) {
        const std::string path = m_droppedPaths.front();
        m_droppedPaths.pop_front();
        RunJob(DroppedRequestFor(path));
    }
    m_runningDroppedJobs = false;
}

void MainWindow::OnTaskbarButtonCreated()
{
    if (!m_desktopSession)
        return;
    m_launcherEntry = std::make_unique<platform::LauncherEntry>();
}

void MainWindow::SetTaskbarProgress(int percent)
{
    if (m_launcherEntry)
        m_launcherEntry->SetProgressValue(percent);
}

void MainWindow::done(int result)
{
    OnDestroy();
    QDialog::done(result);
}

void MainWindow::OnDestroy()
{
    // Once per run, and only for a window that was shown: a window never
    // initialised has no placement of its own to remember.
    if (m_placementSaved || !m_initialised)
        return;
    m_placementSaved = true;
    StorePlacement(this);
}
