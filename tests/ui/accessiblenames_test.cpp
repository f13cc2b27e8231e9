// A screen reader names each field of the settings dialog by the label beside it on the screen:
// the field is labelled by it, and an entry field or spin button is named after it.
#include "platform/pm/pmwin.h"
#include "support/dialog_script.h"
#include "support/settings_fixture.h"
#include "ui/dialogs.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

using namespace testsupport;

namespace {

class AccessibleNames : public SettingsFixture { };

TEST_F(AccessibleNames, EveryFieldOfTheSettingsIsNamedByItsLabel)
{
    struct Field {
        ULONG id;
        const char* name;
    };
    const Field fields[] = {
        { IDC_DEVICE, "Device Name" },
        { IDC_INITSTRING, "Init String" },
        { IDC_SPEED, "Speed" },
        { IDC_LINES, "Log buffer: Lines" },
        { IDC_WIDTH, "Line Width" },
    };
    Run([&](HWND dlg) {
        for (const Field& f : fields) {
            SCOPED_TRACE(f.name);
            QWidget* widget = ControlWidget(dlg, f.id);
            ASSERT_NE(widget, nullptr);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(face, nullptr);
            // Orca reads a field's label from its "labelled by" relation, and an entry field's
            // and a spin button's from their name too.
            std::string labelledBy;
            for (const auto& [other, relation] : face->relations(QAccessible::Label))
                labelledBy = other->text(QAccessible::Name).toStdString();
            EXPECT_EQ(labelledBy, f.name);
            if (f.id != IDC_DEVICE && f.id != IDC_SPEED) {
                EXPECT_EQ(face->text(QAccessible::Name).toStdString(), f.name);
            }
        }
        PressEsc();
    });
}

} // namespace
