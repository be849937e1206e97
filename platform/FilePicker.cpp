// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilePicker.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

namespace platform {

namespace {
FilePickerHook& Hook()
{
    static FilePickerHook hook;
    return hook;
}

QString FromLocal(const std::string& s)
{
    return QFile::decodeName(QByteArray::fromStdString(s));
}

std::string ToLocal(const QString& s)
{
    return QFile::encodeName(s).toStdString();
}

// The one path chosen, or empty when the dialog did not end with a choice.
std::string RunDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string() : ToLocal(files.back());
}

std::string PickModern(const PickRequest& r)
{
    QFileDialog dialog(r.owner, FromLocal(r.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (r.kind == PickerKind::ModernFolder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // The desktop's open dialog only returns names that exist.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(NameFiltersFor(r));
    }
    return RunDialog(dialog);
}

std::string PickOlderFile(const PickRequest& r)
{
    QFileDialog dialog(r.owner, FromLocal(r.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name is returned as typed, even one that does not exist: the job
    // then says what is wrong with it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFiltersFor(r));
    return RunDialog(dialog);
}

std::string PickOlderFolder(const PickRequest& r)
{
    QFileDialog dialog(r.owner, FromLocal(r.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // Opening inside the folder makes "Choose" return it unless another is picked.
    if (!r.initialFolder.empty())
        dialog.setDirectory(FromLocal(r.initialFolder));
    return RunDialog(dialog);
}
}  // namespace

void SetFilePickerHook(FilePickerHook hook)
{
    Hook() = std::move(hook);
}

std::string NameFilterFor(const std::string& name, const std::string& pattern)
{
    QStringList patterns;
    for (const QString& p : QString::fromStdString(pattern).split(';', Qt::SkipEmptyParts))
        patterns << (p == "*.*" ? QStringLiteral("*") : p);
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return (QString::fromStdString(name) + " (" + patterns.join(' ') + ")").trimmed().toStdString();
}

QStringList NameFiltersFor(const PickRequest& request)
{
    QStringList filters{QString::fromStdString(NameFilterFor(request.filterName, request.filterPattern))};
    if (!request.moreName.empty())
        filters << QString::fromStdString(NameFilterFor(request.moreName, request.morePattern));
    return filters;
}

std::string PickPath(const PickRequest& request)
{
    if (Hook())
        return Hook()(request);
    switch (request.kind) {
    case PickerKind::ModernFile:
    case PickerKind::ModernFolder:
        return PickModern(request);
    case PickerKind::OlderFile:
        return PickOlderFile(request);
    case PickerKind::OlderFolder:
        return PickOlderFolder(request);
    }
    return {};
}

}  // namespace platform
