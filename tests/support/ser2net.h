// ser2net serving a pseudo-terminal on the loopback address, as a Raspberry Pi beside the
// command station would serve its port: started by the test, killed and started again on the
// same port. Skips the test where ser2net is not installed.
#pragma once

#include <string>
#include <sys/types.h>

namespace testsupport {

class Ser2net {
public:
    // fRfc2217: Telnet with the com-port option, else raw TCP.
    Ser2net(std::string ptyPath, bool fRfc2217 = true);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    static bool Installed();

    // Starts it (on a free port the first time, on the same port again after kill) and waits
    // until it listens. False when it did not come up.
    bool start();
    // Kills it at once, as a pulled network cable or a crashed server would end the link.
    void kill();

    int port() const { return m_port; }
    std::string name() const;

private:
    bool listening() const;

    const std::string m_ptyPath;
    const bool m_rfc2217;
    int m_port = 0;
    pid_t m_pid = -1;
    std::string m_pidFile;
};

} // namespace testsupport
