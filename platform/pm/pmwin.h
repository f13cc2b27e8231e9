// The window and graphics services the program calls, all in one: queue and messages, windows
// and classes, the frame, scroll bars, dialogs and their controls, the keyboard, painting and
// graphics, presentation parameters, the alarm and the message box.
#pragma once

#include "platform/pm/pmalarm.h"
#include "platform/pm/pmbox.h"
#include "platform/pm/pmbutton.h"
#include "platform/pm/pmcombobox.h"
#include "platform/pm/pmdlg.h"
#include "platform/pm/pmentryfield.h"
#include "platform/pm/pmfocus.h"
#include "platform/pm/pmframe.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmkbd.h"
#include "platform/pm/pmpaint.h"
#include "platform/pm/pmpos.h"
#include "platform/pm/pmpresparam.h"
#include "platform/pm/pmqueue.h"
#include "platform/pm/pmscrollbar.h"
#include "platform/pm/pmspinbutton.h"
#include "platform/pm/pmstatic.h"
#include "platform/pm/pmwait.h"
#include "platform/pm/pmwindow.h"
