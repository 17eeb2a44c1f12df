// Custom baud rates need the kernel's termios2, whose header cannot share a
// translation unit with the C library's <termios.h>.
#include "commora/SerialUtil.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int SerialSetCustomBaudrate(int fd, int baud) {
  if (fd < 0 || baud <= 0) return 0;
  struct termios2 tio;
  if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
  tio.c_cflag &= ~CBAUD;
  tio.c_cflag |= BOTHER;
  tio.c_cflag &= ~(CBAUD << IBSHIFT);
  tio.c_cflag |= BOTHER << IBSHIFT;
  tio.c_ospeed = static_cast<speed_t>(baud);
  tio.c_ispeed = static_cast<speed_t>(baud);
  return ioctl(fd, TCSETS2, &tio) == 0 ? 1 : 0;
}
