// The file dialog over QFileDialog, which takes the desktop's own dialog where the platform
// theme offers one.
#include "platform/pm/pmfiledlg.h"

#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmloop.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/pmdlg.h"

#include <QFileDialog>
#include <QFileInfo>

#include <cstring>

using namespace pm;

BOOL WinFileDlg(HWND, HWND hwndOwner, PFILEDLG pfild)
{
    // These checks come before the first write to *pfild, which keeps it unchanged whenever the
    // answer is FALSE.
    if (!pfild || pfild->cbSize != sizeof(FILEDLG) || !OnWindowThread() || !State())
        return FALSE;
    // The end signal's WM_QUIT waits behind the caller: nothing is asked any more.
    if (Ending()) {
        pfild->lReturn = DID_CANCEL;
        return TRUE;
    }
    QWidget* owner = WidgetOf(hwndOwner);
    QFileDialog dialog(owner ? owner->window() : nullptr);
    dialog.setObjectName(QStringLiteral("PmFileDialog"));
    dialog.setWindowTitle(Cp437ToText(pfild->pszTitle ? pfild->pszTitle : ""));
    // Without FDS_SAVEAS_DIALOG this is an open dialog, whatever the other flags say. Only saving
    // accepts a name that does not exist yet.
    const bool save = (pfild->fl & FDS_SAVEAS_DIALOG) != 0;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (pfild->fl & FDS_NOOVERWRITEPROMPT)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList types;
    for (const PCSZ* p = pfild->papszITypeList; p && *p; ++p)
        types << Cp437ToText(*p);
    if (!types.isEmpty()) {
        dialog.setNameFilters(types);
        // An index past the end falls back to the first type: with two types, 5 offers type 0.
        dialog.selectNameFilter(types.value(qsizetype(pfild->ulIType), types.front()));
    }
    // The bounded length keeps the read inside the buffer even when the caller left no NUL in it.
    const size_t cchProposed = strnlen(pfild->szFullFile, CCHMAXFILEDLGPATH);
    if (cchProposed > 0) {
        const QString proposed
            = QFile::decodeName(QByteArray(pfild->szFullFile, qsizetype(cchProposed)));
        const QFileInfo info(proposed);
        // "/tmp/a.txt" opens /tmp with a.txt proposed; a bare "a.txt" proposes the name and leaves
        // the directory as it is.
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    int result = QDialog::Rejected;
    {
        // The scope ends the nested loop's guard as soon as exec returns, before the outcome is
        // handled.
        const NestedLoop nested;
        result = dialog.exec();
    }
    // Cancel is the answer until a path has been copied, so a path that is too long also leaves
    // szFullFile and ulIType as the caller set them.
    pfild->lReturn = DID_CANCEL;
    const QStringList chosen = dialog.selectedFiles();
    if (result == QDialog::Accepted && !chosen.isEmpty() && !Ending()) {
        const QByteArray path = QFile::encodeName(chosen.front());
        // The strict comparison keeps a byte for the NUL: 4095 bytes fit, 4096 do not.
        if (size_t(path.size()) < CCHMAXFILEDLGPATH) {
            std::memcpy(pfild->szFullFile, path.constData(), size_t(path.size()));
            pfild->szFullFile[path.size()] = '\0';
            pfild->lReturn = DID_OK;
            const qsizetype iType = types.indexOf(dialog.selectedNameFilter());
            // With no types offered the search gives -1, which is reported as 0.
            pfild->ulIType = iType < 0 ? 0 : ULONG(iType);
        }
    }
    return TRUE;
}
