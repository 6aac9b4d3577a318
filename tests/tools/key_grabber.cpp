// Another X client holding a function key: grabs it on the root window with no
// modifiers, creates READYFILE and keeps the grab until killed.
//
//   key_grabber KEYSYM READYFILE        (for example: key_grabber F2 /tmp/ready)

#include <X11/Xlib.h>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: key_grabber KEYSYM READYFILE\n");
        return 2;
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "key_grabber: no display\n");
        return 1;
    }
    const KeyCode kc = XKeysymToKeycode(dpy, XStringToKeysym(argv[1]));
    if (kc == 0) {
        std::fprintf(stderr, "key_grabber: no key for %s\n", argv[1]);
        return 1;
    }
    XGrabKey(dpy, kc, 0, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync);
    XSync(dpy, False);
    if (FILE *f = std::fopen(argv[2], "w"))
        std::fclose(f);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
    }
}
