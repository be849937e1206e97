// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user meets it: its texts, pictures, bold captions,
// keyboard order and the order a screen reader reads it in.
#include "AppTestSupport.h"

#include "Artwork.h"
#include "IconLabel.h"
#include "MainWindow.h"

#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <utility>
#include <vector>

using namespace apptest;

namespace {

// Shows the main window and checks it from inside the callback given to RunMainWindow: texts,
// button faces, the tip's picture, keyboard focus, reading order and colours. Widgets are looked
// up by object name, and pictures are mostly judged by counting pixels or sampling one, so small
// drawing differences do not matter. The icon theme and the palette belong to the whole
// application, so the tests that replace them save the old values and put them back for the tests
// that follow.
struct ButtonRow {
    const char* objectName;
    const char* lettering;
};

// The button faces hold no text of their own, so the lettering here is what the accessible name
// and the tool tip must both say.
const ButtonRow kButtons[] = {
    {"unpackButton", "Unpack ZIP or RAR file"},
    {"zipFileButton", "Create ZIP from file"},
    {"zipFolderButton", "Create ZIP from folder"},
};

// Counts pixels that are not fully transparent.
int PaintedPixels(const QImage& image)
{
    // Any alpha above 0 counts, so the half-transparent edges of smooth shapes are included.
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return painted;
}

TEST(MainWindowLayout, TitleTextsAndCaptions)
{
    // Here to show that merely opening the window raises no message box.
    Observed observed;
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        EXPECT_EQ(Str(dlg.windowTitle()), "Stavemere 1.0");
        EXPECT_FALSE(dlg.windowIcon().isNull());
        EXPECT_TRUE(dlg.isVisible());

        QStringList texts;
        // An IconLabel is left out, so the list holds the wording of the plain labels only.
        for (QLabel* label : dlg.findChildren<QLabel*>())
            if (!qobject_cast<IconLabel*>(label))
                texts << label->text();
        for (const char* expected :
            {"If you see a file with this image:", "Click this button and select a file to unpack",
                "Click one of these buttons to create a ZIP from a file or folder",
                "You only have to double-click it to unpack the file"})
            EXPECT_EQ(texts.count(expected), 1) << expected;
        // This sentence closes both the unpack and the create section, hence two where the other
        // texts have one.
        EXPECT_EQ(texts.count("That's all there is to it!"), 2);

        // Every static text is fully inside the window.
        for (QLabel* label : dlg.findChildren<QLabel*>())
            EXPECT_TRUE(dlg.rect().contains(label->geometry())) << Str(label->text());

        auto* unpack = dlg.findChild<QGroupBox*>("unpackGroup");
        auto* create = dlg.findChild<QGroupBox*>("createGroup");
        auto* tip = dlg.findChild<QGroupBox*>("tipGroup");
        // Checks all three pointers before any is used. A failure leaves the lambda only, so the
        // window still closes in the normal way.
        ASSERT_TRUE(unpack && create && tip);
        EXPECT_EQ(Str(unpack->title()), "Unpack ZIP or RAR file");
        EXPECT_EQ(Str(create->title()), "Create ZIP");
        EXPECT_EQ(Str(tip->title()), "Tip");
        EXPECT_TRUE(unpack->font().bold());
        EXPECT_TRUE(create->font().bold());
        EXPECT_FALSE(tip->font().bold()) << "the tip's box is a plain one";
    });
    EXPECT_TRUE(observed.boxes.empty());
}

// Each face is a picture with no text behind it, so its name for screen readers, its size and its
// sharpness all have to be checked separately.
TEST(MainWindowLayout, PictureButtonsCarryTheirLetteringAndSharpPictures)
{
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        for (const auto& row : kButtons) {
            SCOPED_TRACE(row.objectName);
            auto* button = dlg.findChild<QPushButton*>(row.objectName);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->text().isEmpty()) << "the picture carries the label";
            EXPECT_EQ(Str(button->accessibleName()), row.lettering);
            EXPECT_EQ(Str(button->toolTip()), row.lettering);
            EXPECT_EQ(button->iconSize(), QSize(229, 36));
            // The button must be at least as large as its picture, or the face would be cut off.
            EXPECT_GE(button->width(), 229);
            EXPECT_GE(button->height(), 36);

            // On a screen of twice the density the face is drawn with twice the pixels.
            for (qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
                // The size is in logical pixels and the ratio scales it: at 2.0 the face should be
                // 458 x 72, at 1.5 about 343.5 x 54.
                QPixmap face = button->icon().pixmap(QSize(229, 36), ratio);
                // Within a pixel: the picture keeps its proportions when 229 x 1.5 is not whole.
                EXPECT_NEAR(face.width(), 229 * ratio, 1.0) << "ratio " << ratio;
                EXPECT_NEAR(face.height(), 36 * ratio, 1.0) << "ratio " << ratio;
                // The pixmap must also carry the ratio, or it would be laid out at its full pixel
                // size instead of 229 x 36.
                EXPECT_DOUBLE_EQ(face.devicePixelRatio(), ratio);
                // More than a tenth of the face has to be painted, at ratio 1.0 over 824 of 8244
                // pixels. A picture of the right size that came out blank fails here.
                EXPECT_GT(PaintedPixels(face.toImage()), face.width() * face.height() / 10) << "ratio " << ratio;
            }
        }
    });
}

TEST(MainWindowLayout, TipIconIs64PixelsAndDrawnIntoTheWindow)
{
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        auto* tip = dlg.findChild<IconLabel*>("tipIcon");
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->size(), QSize(64, 64));
        EXPECT_FALSE(tip->Icon().isNull());
        QImage drawn = tip->grab().toImage();
        // At least a quarter of the square, so more than 1024 of 4096 pixels.
        EXPECT_GT(PaintedPixels(drawn), 64 * 64 / 4);
        // Drawn into the window, not only held.
        QImage window = dlg.grab(tip->geometry()).toImage();
        // A 40 x 40 patch that starts 60 pixels left of the icon and so ends 20 pixels short of
        // it. Its middle stands for the bare window and must differ from the middle of the icon.
        QImage background = dlg.grab(QRect(tip->x() - 60, tip->y(), 40, 40)).toImage();
        EXPECT_NE(window.pixel(window.width() / 2, window.height() / 2), background.pixel(20, 20));
    });
}

namespace {
// An icon theme of the test's own, the only one searched while it lives: each
// name given becomes a 64 x 64 picture of one colour in it.
class IconTheme {
public:
    // The initializers save the application's current icon settings before the body replaces them.
    IconTheme(const std::string& name, const std::vector<std::pair<QString, QColor>>& icons)
        : m_searchPaths(QIcon::themeSearchPaths()), m_fallbackPaths(QIcon::fallbackSearchPaths()),
          m_theme(QIcon::themeName()), m_fallbackTheme(QIcon::fallbackThemeName())
    {
        const std::filesystem::path folder = m_root / name;
        // The index that makes a folder an icon theme. Only the subfolders listed under
        // Directories are searched, so that name must match the folder the pictures are saved in.
        testsupport::WriteFileBytes(folder / "index.theme",
            "[Icon Theme]\nName=" + name +
                "\nDirectories=64x64/mimetypes\n\n"
                "[64x64/mimetypes]\nSize=64\nContext=MimeTypes\nType=Fixed\n");
        // Created even when no icons are given, so the empty theme still has the subfolder its
        // index lists.
        std::filesystem::create_directories(folder / "64x64/mimetypes");
        // The file name is the icon name, application-zip.png for application-zip, and the single
        // colour lets one pixel tell which icon was drawn.
        for (const auto& [icon, colour] : icons) {
            QImage picture(64, 64, QImage::Format_ARGB32);
            picture.fill(colour);
            const std::string file = (folder / "64x64/mimetypes" / (icon.toStdString() + ".png")).string();
            // A non-fatal check, since the fatal kind cannot be used in a constructor.
            EXPECT_TRUE(picture.save(QString::fromStdString(file)));
        }
        // Replaces the search paths instead of adding to them, so the icons installed on the
        // machine cannot affect the result.
        QIcon::setThemeSearchPaths({QString::fromStdString(m_root.path().string())});
        QIcon::setFallbackSearchPaths({});
        // The fallback is the same theme, so a missing icon is not found in some other one.
        QIcon::setFallbackThemeName(QString::fromStdString(name));
        QIcon::setThemeName(QString::fromStdString(name));
    }
    // The old settings come back in the body, before m_root is destroyed, so Qt no longer points
    // at the temporary folder by then.
    ~IconTheme()
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setFallbackSearchPaths(m_fallbackPaths);
        QIcon::setFallbackThemeName(m_fallbackTheme);
        QIcon::setThemeName(m_theme);
    }
    // A copy would restore the same application-wide settings a second time, so copying is ruled
    // out.
    IconTheme(const IconTheme&) = delete;
    IconTheme& operator=(const IconTheme&) = delete;

private:
    // Declared first, so it exists before the constructor body writes into it and is the last
    // member to be destroyed.
    testsupport::TempDir m_root;
    QStringList m_searchPaths;
    QStringList m_fallbackPaths;
    QString m_theme;
    QString m_fallbackTheme;
};
}  // namespace

// The tip shows how a ZIP archive looks in the user's file manager: the
// theme's own ZIP icon, else its generic archive icon, else our picture.
TEST(MainWindowLayout, TipIconIsTheThemesZipIconElseItsArchiveIconElseOurOwn)
{
    // Called before anything else because a QPixmap needs the application object, and our own
    // picture is rendered before any window is made.
    App();
    // Two colours far apart, so the middle pixel tells the ZIP icon from the generic one.
    const QColor zipColour(200, 30, 30);
    const QColor genericColour(30, 30, 200);
    struct Row {
        std::string theme;
        std::vector<std::pair<QString, QColor>> icons;
        QString shownName;  // "" for our own picture
        QColor shownColour;
    };
    // The rows go down the order of choice. Qt's theme lookup shortens a name at its dashes, so
    // application-zip can be answered by an icon called application. The third row makes sure such
    // a match is turned down in favour of our own picture.
    const Row rows[] = {
        {"zip-and-generic", {{"application-zip", zipColour}, {"package-x-generic", genericColour}}, "application-zip",
            zipColour},
        {"generic-only", {{"package-x-generic", genericColour}}, "package-x-generic", genericColour},
        // A less specific name is no ZIP icon.
        {"other-archives", {{"application", genericColour}, {"application-x-tar", genericColour}}, "", {}},
        {"empty", {}, "", {}},
    };
    // The reference for the rows that expect our own picture, rendered at the same size and ratio
    // as the icon it is compared with.
    const QImage ours = artwork::SvgIcon(artwork::kTipIcon).pixmap(QSize(64, 64), 1.0).toImage();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.theme);
        // Declared before the window, so the theme is in place when the window is built and is
        // removed only after the window is gone.
        IconTheme theme(row.theme, row.icons);
        MainWindow dlg;
        RunMainWindow(dlg, [&] {
            auto* tip = dlg.findChild<IconLabel*>("tipIcon");
            ASSERT_NE(tip, nullptr);
            // An icon that did not come from a theme has an empty name, which is what the rows for
            // our own picture expect.
            EXPECT_EQ(tip->Icon().name(), row.shownName);
            const QImage drawn = tip->grab().toImage();
            if (row.shownName.isEmpty()) {
                // Images of different pixel formats do not compare equal, so the format is matched
                // first and only the picture decides.
                EXPECT_EQ(tip->Icon().pixmap(QSize(64, 64), 1.0).toImage().convertToFormat(ours.format()), ours);
            } else {
                EXPECT_EQ(drawn.size(), QSize(64, 64));
                EXPECT_EQ(QColor(drawn.pixel(32, 32)), row.shownColour);
            }
        });
    }
}

TEST(MainWindowLayout, EveryButtonIsReachedWithTabAndPressedWithSpace)
{
    Observed observed;
    // One empty answer for each press of Space below.
    ScriptedPicker picker({"", "", ""});
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        // Keyboard focus needs an active window, and the short wait lets the activation arrive
        // before the focus is read.
        dlg.activateWindow();
        Wait(20);
        auto* unpack = dlg.findChild<QPushButton*>("unpackButton");
        auto* zipFile = dlg.findChild<QPushButton*>("zipFileButton");
        auto* zipFolder = dlg.findChild<QPushButton*>("zipFolderButton");
        ASSERT_EQ(QApplication::focusWidget(), unpack) << "the first button has the focus at start";

        // The labels and boxes are passed over: Tab goes from button to button and round.
        QWidget* expected[] = {zipFile, zipFolder, unpack};
        // Starts from the unpack button, so three presses of Tab visit the other two and come
        // back. Any other widget in the Tab order would show up as a mismatch.
        for (QWidget* next : expected) {
            PressKey(nullptr, Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next);
        }
        // Space presses the focused button: each one asks for its file or folder.
        for (QWidget* button : {unpack, zipFile, zipFolder}) {
            // Focus is given explicitly each time, so a press does not depend on where the
            // previous message box left it.
            button->setFocus(Qt::TabFocusReason);
            PressKey(button, Qt::Key_Space, " ");
        }
    });
    ASSERT_EQ(picker.requests.size(), 3u);
    EXPECT_EQ(observed.boxes.size(), 3u) << "each empty pick says so";
}

// Walks the window's direct children in the order that accessibility tools see them. The group
// boxes are siblings of their contents here, so a box's title is read just before what it
// surrounds.
TEST(MainWindowLayout, ScreenReadersReadItTopToBottom)
{
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dlg);
        ASSERT_NE(window, nullptr);
        std::vector<std::string> read;
        int lastTop = -1;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            read.push_back(Str(child->text(QAccessible::Name)));
            // Nothing is read before something above it; one row (the tip's
            // text and picture) is read left to right.
            const QRect box = child->rect();
            // lastTop is the lowest top edge reached so far, and a child must not end above it.
            // After a picture spanning 100 to 160, a text spanning 120 to 140 passes as part of
            // the same row, while one ending at 90 fails.
            EXPECT_GE(box.bottom(), lastTop) << read.back();
            lastTop = std::max(lastTop, box.top());
        }
        // The same wording appears twice in the unpack section because the group box and its
        // button share it. The picture is read by its accessible name.
        EXPECT_EQ(read,
            (std::vector<std::string>{
                "Unpack ZIP or RAR file",
                "Click this button and select a file to unpack",
                "Unpack ZIP or RAR file",
                "That's all there is to it!",
                "Create ZIP",
                "Click one of these buttons to create a ZIP from a file or folder",
                "Create ZIP from file",
                "Create ZIP from folder",
                "That's all there is to it!",
                "Tip",
                "If you see a file with this image:",
                "Stavemere archive icon",
                "You only have to double-click it to unpack the file",
            }));
    });
}

// Counts only nearly solid, clearly red pixels. Edges blended with another colour or mostly
// transparent are left out, so the count stays at 0 unless the lettering itself is red.
int RedPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            red += (c.alpha() > 200 && c.red() > 200 && c.green() < 60 && c.blue() < 60) ? 1 : 0;
        }
    return red;
}

TEST(MainWindowLayout, LetteringFollowsTheThemeTextColour)
{
    // Kept so that the application-wide palette can be put back at the end.
    const QPalette original = QApplication::palette();
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        auto* button = dlg.findChild<QPushButton*>("zipFileButton");
        ASSERT_NE(button, nullptr);
        // The starting point: no red before the change, so any red found later comes from the new
        // text colour.
        EXPECT_EQ(RedPixels(button->icon().pixmap(QSize(229, 36), 1.0).toImage()), 0);

        // A dark or high-contrast theme changes the button text colour.
        QPalette theme = original;
        theme.setColor(QPalette::ButtonText, QColor(255, 0, 0));
        QApplication::setPalette(theme);
        // Gives the palette change time to reach the window and the button.
        Wait(20);
        EXPECT_EQ(dlg.palette().color(QPalette::ButtonText), QColor(255, 0, 0));
        // The icon is asked for again here, since a pixmap taken earlier would keep its old
        // colour.
        EXPECT_GT(RedPixels(button->icon().pixmap(QSize(229, 36), 1.0).toImage()), 100);
    });
    // Outside the callback, so the palette is restored even when an assertion leaves the callback
    // early.
    QApplication::setPalette(original);
}

}  // namespace
