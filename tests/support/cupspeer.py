#!/usr/bin/env python3
"""A private CUPS scheduler for print tests: its own ServerRoot in a fresh folder, listening
on 127.0.0.1 at a free port, with queues whose device is a capture backend of ours that
keeps every job it receives as OUT/<queue>/job-<id>.

    cupspeer.py [--no-queues | --no-default] [--lpd URI] DIR

Queues: "Capture" (raw: the document arrives as it was sent), "PostScript" (the generic
PostScript driver) and "Pcl" (a PCL driver, no PostScript); none with --no-queues. "Capture" is
the default queue, except with --no-default, which leaves the scheduler without one. Prints "PORT <n>" once the
queues are ready, then runs until it is terminated, and stops the scheduler on the way
out; the scheduler also ends when this program dies without cleaning up. With --lpd, the raw
queue "Forward" hands its jobs to CUPS's lpd backend at URI (lpd://HOST:PORT/QUEUE?...). The tests point CUPS_SERVER at 127.0.0.1:<n>."""
import ctypes
import os
import signal
import socket
import subprocess
import sys
import time

QUEUES = [
    ("Capture", []),
    ("PostScript", ["-m", "drv:///sample.drv/generic.ppd"]),
    ("Pcl", ["-m", "drv:///sample.drv/laserjet.ppd"]),
]

BACKEND = """#!/bin/sh
# Capture backend: keeps the job's bytes as they reach the device.
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Capture"'; exit 0; }
out=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6" >"$out/.job-$1"; else cat >"$out/.job-$1"; fi
mv "$out/.job-$1" "$out/job-$1"
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def setup(root, port):
    for sub in ("bin/backend", "cache", "state", "spool", "tmp", "log", "ppd", "out"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    os.chmod(os.path.join(root, "spool"), 0o1777)
    os.chmod(os.path.join(root, "tmp"), 0o1777)
    os.chmod(os.path.join(root, "out"), 0o777)
    for sub in ("filter", "daemon", "cgi-bin", "notifier", "monitor", "driver"):
        target = os.path.join("/usr/lib/cups", sub)
        link = os.path.join(root, "bin", sub)
        if os.path.isdir(target) and not os.path.exists(link):
            os.symlink(target, link)
    write(os.path.join(root, "bin/backend/capture"), BACKEND, 0o755)
    lpd = os.path.join(root, "bin/backend/lpd")
    if not os.path.exists(lpd):
        os.symlink("/usr/lib/cups/backend/lpd", lpd)
    write(os.path.join(root, "cupsd.conf"), f"""Listen 127.0.0.1:{port}
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
    write(os.path.join(root, "cups-files.conf"), f"""ServerRoot {root}
ServerBin {root}/bin
DataDir /usr/share/cups
CacheDir {root}/cache
StateDir {root}/state
RequestRoot {root}/spool
TempDir {root}/tmp
AccessLog {root}/log/access_log
ErrorLog {root}/log/error_log
PageLog {root}/log/page_log
FileDevice Yes
Sandboxing Relaxed
""")


def wait_for(port, limit=15.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def main():
    args = sys.argv[1:]
    queues = QUEUES
    default = "Capture"
    if args[:1] == ["--no-queues"]:
        queues = []
        args = args[1:]
    elif args[:1] == ["--no-default"]:
        default = None
        args = args[1:]
    forward = None
    if args[:1] == ["--lpd"] and len(args) > 1:
        forward = args[1]
        args = args[2:]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.abspath(args[0])
    port = free_port()
    setup(root, port)
    libc = ctypes.CDLL(None)
    pr_set_pdeathsig = 1
    cupsd = subprocess.Popen(["cupsd", "-f", "-c", f"{root}/cupsd.conf", "-s", f"{root}/cups-files.conf"],
                             stdout=subprocess.DEVNULL,
                             preexec_fn=lambda: libc.prctl(pr_set_pdeathsig, signal.SIGTERM))
    stopping = []

    def stop(*_):
        stopping.append(True)
        if cupsd.poll() is None:
            cupsd.terminate()
            try:
                cupsd.wait(10)
            except subprocess.TimeoutExpired:
                cupsd.kill()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    try:
        if not wait_for(port):
            print("cupspeer: the scheduler did not start", file=sys.stderr)
            return 1
        server = f"127.0.0.1:{port}"
        for name, model in queues:
            out = os.path.join(root, "out", name)
            os.makedirs(out, exist_ok=True)
            os.chmod(out, 0o777)
            subprocess.run(["lpadmin", "-h", server, "-p", name, "-E", "-v", f"capture:{out}"] + model,
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if queues and default:
            subprocess.run(["lpadmin", "-h", server, "-d", default], check=True, stdout=subprocess.DEVNULL)
        if forward:
            subprocess.run(["lpadmin", "-h", server, "-p", "Forward", "-E", "-v", forward],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print(f"PORT {port}", flush=True)
        while True:
            signal.pause()
    finally:
        if not stopping:
            stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
