// Bit rates through termios2, which takes any rate. Kept apart from the rest of the tty code:
// <asm/termbits.h> cannot be included beside <termios.h>. Internal to the layer.
#pragma once

namespace dosbaud {

// Sets input and output to the rate. Returns 0 or an errno value.
int SetRate(int fd, unsigned long ulRate);

// The current output rate. Returns 0 or an errno value.
int GetRate(int fd, unsigned long* pulRate);

// The highest rate the driver offers: the UART's base rate (TIOCGSERIAL), else the UART clock
// (0: unknown) / 16, else 115200.
unsigned long MaxRate(int fd, unsigned long ulUartClock);

} // namespace dosbaud
