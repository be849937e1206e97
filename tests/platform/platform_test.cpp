// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineLibrary.h"
#include "FileManager.h"
#include "FileSystem.h"
#include "Handles.h"
#include "LauncherEntry.h"
#include "BusMonitor.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QStringList>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {
// Checks the platform layer against the real system: which engine library gets loaded, how folders
// are listed by path and by open descriptor, and which messages reach the session bus. The bus
// tests call App() first, because they need a Qt application object, then run their action inside
// MonitorBus and search the text it returns. They skip themselves when there is no session bus or
// no dbus-monitor.
QCoreApplication& App()
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // static like the object itself.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Restores the old folder in the destructor, so an ASSERT that returns early from a test restores
// it too. Declare it after the TempDir it enters: it is then destroyed first, and the process has
// left the folder before that goes away.
class CurrentDir {
public:
    // m_old is initialised before the body runs, so it holds the folder from before the change.
    explicit CurrentDir(const fs::path& p) : m_old(fs::current_path()) { fs::current_path(p); }
    ~CurrentDir() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

// Watches the session bus with dbus-monitor while an action runs; returns
// what it printed once every expected text has appeared (or 5 s have passed).
std::string MonitorBus(const QString& match, const std::function<void()>& action, const QStringList& expected)
{
    testsupport::BusMonitor monitor(match);
    // A message sent before dbus-monitor listens would be missed, so the action waits for this.
    // EXPECT is used because ASSERT cannot return from a function that gives back a string.
    EXPECT_TRUE(monitor.WaitUntilListening()) << "dbus-monitor did not start listening";
    action();
    // The outcome of the wait is not looked at. After a timeout the text seen so far is returned,
    // and the caller's own checks fail with it as their message.
    testsupport::BusMonitor::WaitFor([&] {
        const QString& text = monitor.Seen();
        return std::all_of(expected.begin(), expected.end(), [&](const QString& e) { return text.contains(e); });
    });
    return monitor.Seen().toStdString();
}
}  // namespace

// weakly_canonical accepts a path that does not exist, so this comparison does not need the engine
// library to be built, unlike the next test.
TEST(EngineLibrary, OnlyTheProgramsOwnLibraryFolderIsUsed)
{
    // The test programs live in the build tree's bin/, beside its lib/stavemere/.
    EXPECT_EQ(fs::weakly_canonical(platform::EngineLibraryPath()), fs::weakly_canonical(STAVEMERE_ENGINE_PATH));
}

TEST(EngineLibrary, ACopyPlantedInTheCurrentFolderNeverLoads)
{
    if (!fs::exists(STAVEMERE_ENGINE_PATH))
        GTEST_SKIP() << "engine library not built";
    TempDir tmp;
    // The planted file is a real copy of the engine, so it could load and work if the current
    // folder were searched.
    fs::copy_file(STAVEMERE_ENGINE_PATH, tmp / "libunrar.so");
    CurrentDir cd(tmp.path());
    void* handle = platform::LoadEngineLibrary();
    ASSERT_NE(handle, nullptr);
    void* symbol = dlsym(handle, "RAROpenArchiveEx");
    ASSERT_NE(symbol, nullptr);
    // The handle does not tell which file it came from. dladdr leads from the symbol's address
    // back to that file, and returns 0 when it finds none.
    Dl_info info{};
    ASSERT_NE(dladdr(symbol, &info), 0);
    EXPECT_EQ(fs::weakly_canonical(info.dli_fname), fs::weakly_canonical(STAVEMERE_ENGINE_PATH));
    // Nothing else of that name was mapped into the process.
    std::string maps = testsupport::ReadFileBytes("/proc/self/maps");
    EXPECT_EQ(maps.find((tmp / "libunrar.so").string()), std::string::npos);
}

TEST(FileSystem, ListsSortedWithoutCaseAndDoesNotEnterLinkedFolders)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "b.txt", "bb");
    testsupport::WriteFileBytes(tmp / "A.txt", "a");
    fs::create_directory(tmp / "c");
    fs::create_directory_symlink(tmp / "c", tmp / "D-link");
    fs::create_symlink(tmp / "b.txt", tmp / "e-file-link");
    fs::create_symlink(tmp / "missing", tmp / "f-dangling");
    // Ignoring case gives A.txt, b.txt, c, D-link, e-file-link, f-dangling; plain byte order would
    // put D-link before b.txt.
    auto items = platform::ListFolderSorted(tmp.path().string());
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].name, "A.txt");
    EXPECT_EQ(items[1].name, "b.txt");
    EXPECT_EQ(items[1].size, 2u);
    EXPECT_EQ(items[2].kind, platform::ItemKind::Folder);
    EXPECT_EQ(items[3].kind, platform::ItemKind::LinkToFolder);
    EXPECT_EQ(items[4].kind, platform::ItemKind::File);
    // The size is that of b.txt, reached through the link, and not the length of the link itself.
    EXPECT_EQ(items[4].size, 2u);
    EXPECT_EQ(items[5].kind, platform::ItemKind::Dangling);
}

TEST(FileSystem, ListingAnOpenFolderMatchesTheListingByPathAndStaysWithThatFolder)
{
    TempDir tmp;
    const fs::path top = tmp / "top";
    testsupport::WriteFileBytes(top / "b.txt", "bb");
    testsupport::WriteFileBytes(top / "A.txt", "a");
    fs::create_directory(top / "c");
    // The links have relative targets, so they still lead to the same items after top is renamed.
    // Absolute ones would point into the new folder of that name, and kinds and sizes would no
    // longer match.
    fs::create_directory_symlink("c", top / "D-link");
    fs::create_symlink("b.txt", top / "e-file-link");
    fs::create_symlink("missing", top / "f-dangling");
    ASSERT_EQ(::mkfifo((top / "g-fifo").c_str(), 0644), 0);
    // Listed before the rename, this is the reference that both passes below are compared with.
    const auto byPath = platform::ListFolderSorted(top.string());
    ASSERT_EQ(byPath.size(), 7u);
    EXPECT_FALSE(byPath[1].throughLink);
    EXPECT_TRUE(byPath[4].throughLink);
    EXPECT_EQ(byPath[6].kind, platform::ItemKind::Other);

    const UniqueFd fd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    // The path now names another folder; the listing is still of the one opened.
    fs::rename(top, tmp / "moved");
    testsupport::WriteFileBytes(top / "intruder.txt", "not listed");
    for (int pass = 0; pass < 2; ++pass) {  // the descriptor's position does not carry over
        SCOPED_TRACE(pass);
        std::vector<platform::DirItem> byFd;
        // By now the path names the intruder's folder, yet fullPath is still expected to be built
        // from it, as in the earlier listing by path.
        ASSERT_TRUE(platform::ListFolderSortedAt(fd.Get(), top.string(), &byFd));
        ASSERT_EQ(byFd.size(), byPath.size());
        for (std::size_t i = 0; i < byFd.size(); ++i) {
            SCOPED_TRACE(byPath[i].name);
            EXPECT_EQ(byFd[i].name, byPath[i].name);
            EXPECT_EQ(byFd[i].fullPath, byPath[i].fullPath);
            EXPECT_EQ(byFd[i].kind, byPath[i].kind);
            EXPECT_EQ(byFd[i].size, byPath[i].size);
            // A rename keeps device and inode, so equal values show that these are the same items
            // and not others of the same name.
            EXPECT_EQ(byFd[i].device, byPath[i].device);
            EXPECT_EQ(byFd[i].inode, byPath[i].inode);
            EXPECT_EQ(byFd[i].throughLink, byPath[i].throughLink);
        }
    }
    EXPECT_GE(::fcntl(fd.Get(), F_GETFD), 0) << "the caller's descriptor stays open";
    // Starts with one item, so that finding it empty shows that the failed call cleared it.
    std::vector<platform::DirItem> none{platform::DirItem{}};
    EXPECT_FALSE(platform::ListFolderSortedAt(-1, top.string(), &none));
    EXPECT_TRUE(none.empty());
}

TEST(LauncherEntry, ProgressIsSignalledOnTheSessionBus)
{
    App();
    if (!platform::LauncherEntry::Available() || !testsupport::HaveTool("dbus-monitor"))
        GTEST_SKIP() << "no session bus";
    platform::LauncherEntry entry;
    std::string seen = MonitorBus("type='signal',interface='com.canonical.Unity.LauncherEntry'",
        [&] {
            // The percentage goes out as a fraction, 42 as 0.42, and SetNoProgress is seen as a
            // false value.
            entry.SetProgressValue(42);
            entry.SetNoProgress();
        },
        {"double 0.42", "boolean false"});
    EXPECT_NE(seen.find("application://stavemere.desktop"), std::string::npos) << seen;
    EXPECT_NE(seen.find("double 0.42"), std::string::npos) << seen;
    EXPECT_NE(seen.find("progress-visible"), std::string::npos) << seen;
    EXPECT_NE(seen.find("boolean false"), std::string::npos) << seen;
}

TEST(FileManager, AsksTheFileManagerServiceToShowTheFolder)
{
    App();
    if (!QDBusConnection::sessionBus().isConnected() || !testsupport::HaveTool("dbus-monitor"))
        GTEST_SKIP() << "no session bus";
    // A second connection stands in for the file manager by owning its name.
    QDBusConnection fake = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
    // Needs the name to be free: registerService returns false when another connection already
    // owns it.
    ASSERT_TRUE(fake.registerService("org.freedesktop.FileManager1"));
    TempDir tmp;
    std::string seen = MonitorBus("type='method_call',interface='org.freedesktop.FileManager1'",
        [&] {
            platform::OpenFolderInFileManager(tmp.path().string() + "/");
            // The space in the name checks the URI encoding: "a b.zip" has to appear as a%20b.zip.
            platform::ShowItemInFileManager((tmp / "a b.zip").string());
        },
        {"member=ShowFolders", "member=ShowItems"});
    // The name is given back before the checks, so a failing check does not leave it taken for the
    // rest of the process.
    fake.unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("fake-file-manager");
    EXPECT_NE(seen.find("member=ShowFolders"), std::string::npos) << seen;
    EXPECT_NE(seen.find("file://" + tmp.path().string()), std::string::npos) << seen;
    EXPECT_NE(seen.find("member=ShowItems"), std::string::npos) << seen;
    EXPECT_NE(seen.find("a%20b.zip"), std::string::npos) << seen;
}
