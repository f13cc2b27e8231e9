// The spin button over QSpinBox. Whatever text the field holds, SPBM_QUERYVALUE answers a value
// within the limits: the number typed, the nearest limit for a number beyond them, or the last
// valid value for anything else.
#include "platform/pm/pmspinbutton.h"

#include "platform/pm/internal/controls/pmcontrol.h"
#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/core/pmwidget.h"

#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <charconv>
#include <limits>

namespace pm {

namespace {

class SpinBox : public QSpinBox {
public:
    SpinBox(HWND hwnd, QWidget* parent)
        : QSpinBox(parent)
    {
        TagWidget(this, hwnd);
        // A number typed beyond the limits becomes the nearest limit when the field is left,
        // as SPBM_QUERYVALUE answers.
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }
    using QSpinBox::lineEdit;
    using QSpinBox::textFromValue;
};

SpinBox* SpinOf(HWND hwnd)
{
    return dynamic_cast<SpinBox*>(WidgetOf(hwnd));
}

struct Reading {
    LONG value;
    bool valid; // the text was a number within the limits
};

// What the field's text stands for.
Reading Read(const SpinBox& spin)
{
    const std::string text = spin.lineEdit()->text().trimmed().toStdString();
    std::string_view digits = text;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    long long n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || end != digits.data() + digits.size()
        || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return Reading { LONG(spin.value()), false };
    if (ec == std::errc::result_out_of_range)
        n = digits.starts_with('-') ? std::numeric_limits<long long>::min()
                                    : std::numeric_limits<long long>::max();
    const long long clamped = std::clamp<long long>(n, spin.minimum(), spin.maximum());
    return Reading { LONG(clamped), clamped == n };
}

bool BuildSpinButton(Window& w, Window* parent, const CreateParams& params)
{
    auto* spin = new SpinBox(w.hwnd, parent ? parent->widget.data() : nullptr);
    spin->setRange(0, 0);
    const ULONG justify = w.flStyle & SPBS_JUSTCENTER;
    spin->setAlignment(justify == SPBS_JUSTCENTER ? Qt::AlignHCenter
            : justify == SPBS_JUSTRIGHT           ? Qt::AlignRight
                                                  : Qt::AlignLeft);
    spin->setReadOnly(w.flStyle & SPBS_READONLY);
    spin->setButtonSymbols(
        (w.flStyle & SPBS_MASTER) ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    spin->setAccelerated(w.flStyle & SPBS_FASTSPIN);
    spin->setFocusPolicy(Qt::StrongFocus);
    w.widget = spin;
    PlaceControl(w, parent, params);
    ApplyLook(w, Look::Field);
    return true;
}

MRESULT SpinButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    SpinBox* spin = SpinOf(hwnd);
    if (!spin)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case SPBM_SETLIMITS: {
        const LONG upper = LONG(LONGFROMMP(mp1));
        const LONG lower = LONG(LONGFROMMP(mp2));
        if (lower > upper)
            return FALSE;
        spin->setRange(lower, upper);
        return TRUE;
    }
    case SPBM_SETCURRENTVALUE: {
        const LONG value = LONG(LONGFROMMP(mp1));
        spin->setValue(value);
        return value >= spin->minimum() && value <= spin->maximum();
    }
    case SPBM_SETTEXTLIMIT:
        spin->lineEdit()->setMaxLength(std::max<int>(1, SHORT1FROMMP(mp1)));
        return TRUE;
    case SPBM_QUERYVALUE: {
        // Only the numeric form: a text buffer (mp2's low word nonzero) is not offered.
        if (SHORT1FROMMP(mp2) != 0)
            return FALSE;
        const Reading r = Read(*spin);
        if (auto* pl = static_cast<LONG*>(PVOIDFROMMP(mp1)))
            *pl = r.value;
        if (r.valid || SHORT2FROMMP(mp2) == SPBQ_ALWAYSUPDATE) {
            spin->setValue(r.value);
            if (SHORT2FROMMP(mp2) == SPBQ_ALWAYSUPDATE)
                spin->lineEdit()->setText(spin->textFromValue(r.value));
        }
        return r.valid;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void SetSpinText(Window& w, std::string_view text)
{
    // The field takes the text as it is; SPBM_QUERYVALUE sorts out what it means.
    if (SpinBox* spin = SpinOf(w.hwnd))
        spin->lineEdit()->setText(Cp437ToGlyphs(text));
}

std::string QuerySpinText(const Window& w)
{
    const SpinBox* spin = SpinOf(w.hwnd);
    return spin ? TextToCp437(spin->lineEdit()->text()) : std::string();
}

} // namespace

constinit const ClassDescriptor kSpinButtonClass {
    .pszName = WC_SPINBUTTON,
    .pfnProc = SpinButtonWndProc,
    .cbWindowData = 4,
    .build = BuildSpinButton,
    .setText = SetSpinText,
    .queryText = QuerySpinText,
    .presParamChanged = FieldLookChanged,
};

} // namespace pm
