// The clipboard and the PRIMARY selection over QClipboard, and the code page for the program.
#include "platform/pm/pmclip.h"

#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmtable.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// The selection of a window system that has none (the offscreen platform): the program's own.
QString& OwnSelection()
{
    static QString text;
    return text;
}

bool Usable(HAB hab, ULONG ulWhich)
{
    const pm::Layer* layer = pm::OnWindowThread() ? pm::State() : nullptr;
    return layer && layer->hab == hab
        && (ulWhich == CLIPBRD_CLIPBOARD || ulWhich == CLIPBRD_PRIMARY)
        && QGuiApplication::clipboard();
}

} // namespace

BOOL WinSetClipbrdText(HAB hab, ULONG ulWhich, const std::string& strUtf8)
{
    if (!Usable(hab, ulWhich))
        return FALSE;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = QString::fromUtf8(strUtf8.data(), qsizetype(strUtf8.size()));
    if (ulWhich == CLIPBRD_CLIPBOARD)
        clipboard->setText(text, QClipboard::Clipboard);
    else if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    else
        OwnSelection() = text;
    return TRUE;
}

BOOL WinQueryClipbrdText(HAB hab, ULONG ulWhich, std::string* pstrUtf8)
{
    if (!pstrUtf8 || !Usable(hab, ulWhich))
        return FALSE;
    QClipboard* clipboard = QGuiApplication::clipboard();
    QString text;
    if (ulWhich == CLIPBRD_CLIPBOARD)
        text = clipboard->text(QClipboard::Clipboard);
    else if (clipboard->supportsSelection())
        text = clipboard->text(QClipboard::Selection);
    else
        text = OwnSelection();
    *pstrUtf8 = text.toStdString();
    return TRUE;
}

ULONG PmCp437Glyph(BYTE b)
{
    return pm::Cp437Glyph(b);
}

LONG PmUnicodeToCp437(ULONG ch)
{
    const int b = pm::UnicodeToCp437(char32_t(ch));
    if (b >= 0)
        return b;
    // The graphic symbols of the control bytes stand for those bytes.
    for (int c = 0x01; c < 0x80; c = c == 0x1F ? 0x7F : c + 1)
        if (ch != 0 && pm::Cp437Glyph(static_cast<unsigned char>(c)) == ch)
            return c;
    return -1;
}
