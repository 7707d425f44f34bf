/* Run inside a desktop session by the session's own user: lets the user
 * named on the command line connect to the session's X server too (the
 * server-interpreted "localuser" entry of the X server's access list, what
 * `xhost +si:localuser:<user>` adds). The desktop tests need it where the
 * compositor runs as another user than the tests: sway will not run as
 * root, and its Xwayland admits only the user who started it. */
#include <X11/Xlib.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: grant_x_access <user>\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "grant_x_access: cannot open the display\n");
        return 1;
    }
    char type[] = "localuser";
    XServerInterpretedAddress address = {(int)strlen(type), (int)strlen(argv[1]), type, argv[1]};
    XHostAddress host = {FamilyServerInterpreted, (int)sizeof address, (char*)&address};
    XAddHost(display, &host);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
