#!/usr/bin/env python3
"""Presses keys in a window on the X server of $DISPLAY, as a person at the keyboard would.

    xkeys.py TITLE KEY...

Waits up to 30 s for a window whose title holds TITLE, gives it the input focus and presses each KEY (an
X key name: Escape, Return, Tab, space; "Alt_L+o" holds Alt while o goes down and up) through
the XTEST extension, half a second apart. The KEY "close" asks the window to close, as a window
manager's close button does (WM_DELETE_WINDOW).
Status 0 once the keys went out; 1 when no such window came. Only libX11 and libXtst, which
the X server's tools bring, are needed.
"""
import ctypes
import ctypes.util
import sys
import time

WAIT_S = 30
PAUSE_S = 0.5


def load(name):
    path = ctypes.util.find_library(name)
    if path is None:
        sys.exit(f"xkeys.py: lib{name} is missing")
    return ctypes.CDLL(path)


x11 = load("X11")
xtst = load("Xtst")
Window = ctypes.c_ulong
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
x11.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]


class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Attributes)]
IS_VIEWABLE = 2


def viewable(display, window):
    attributes = Attributes()
    return x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)) and attributes.map_state == IS_VIEWABLE


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close(display, window):
    message = ClientMessage()
    message.type = 33  # ClientMessage
    message.window = window
    message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    message.format = 32
    message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(message))


def name_of(display, window):
    name = ctypes.c_char_p()
    if not x11.XFetchName(display, window, ctypes.byref(name)) or not name.value:
        return None
    text = name.value.decode("latin-1")
    x11.XFree(name)
    return text


def find(display, window, title):
    name = name_of(display, window)
    if name is not None and title in name and viewable(display, window):
        return window
    root, parent = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return None
    found = None
    for i in range(count.value):
        found = find(display, children[i], title)
        if found:
            break
    if children:
        x11.XFree(children)
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    title, keys = sys.argv[1], sys.argv[2:]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xkeys.py: no X display")
    window = None
    for _ in range(WAIT_S * 10):
        window = find(display, x11.XDefaultRootWindow(display), title)
        if window:
            break
        time.sleep(0.1)
    if not window:
        print(f"xkeys.py: no window titled with {title} within {WAIT_S} s", file=sys.stderr)
        return 1
    time.sleep(PAUSE_S)
    x11.XRaiseWindow(display, window)
    x11.XSetInputFocus(display, window, 2, 0)  # RevertToParent, CurrentTime
    x11.XSync(display, 0)
    for chord in keys:
        time.sleep(PAUSE_S)
        if chord == "close":
            close(display, window)
            x11.XSync(display, 0)
            continue
        codes = []
        for key in chord.split("+"):
            code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(key.encode()))
            if not code:
                sys.exit(f"xkeys.py: no key named {key}")
            codes.append(code)
        for code in codes:
            xtst.XTestFakeKeyEvent(display, code, 1, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
        x11.XSync(display, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
