// A private D-Bus daemon in the place of the system bus (DBUS_SYSTEM_BUS_ADDRESS, set while the
// fixture lives), where a stand-in for ModemManager may own its name, with modems on the ports
// it is given. No system ModemManager is needed or reached.
#pragma once

#include "support/tempdir.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class ModemBus {
public:
    ModemBus();
    ~ModemBus();
    ModemBus(const ModemBus&) = delete;
    ModemBus& operator=(const ModemBus&) = delete;

    // Starts the bus daemon; true once it listens. Until then nothing listens at the address.
    bool StartBus();
    // Starts the stand-in (the program at strProgram) with a modem on each port named
    // ("ttyUSB0", "pts/3"); true once it owns ModemManager's name.
    bool StartModemManager(const std::string& strProgram, const std::vector<std::string>& ports);
    // Ends the stand-in, which gives its name up.
    void EndModemManager();

private:
    TempDir m_tmp { "pelmar-bus" };
    std::string m_strAddress;
    std::string m_strSaved;
    bool m_fSaved = false;
    pid_t m_pidBus = -1;
    pid_t m_pidModemManager = -1;
};

} // namespace testsupport
