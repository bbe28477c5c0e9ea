#!/usr/bin/env python3
"""A line-printer client for hostile cases against an LPD server on 127.0.0.1.

    lpdclient.py PORT SCENARIO [ARGS]

Each scenario prints what it saw as lines the test reads:
  job QUEUE NAME TEXT    a whole job (control file, then data file TEXT): "acks HEX"
  traversal              a data file named out of the spool folder: "acks HEX"
  oversized              a data file count far over any limit: "acks HEX"
  silent                 connects and sends nothing: "closed" once the server lets go
  slow                   a whole job, one byte at a time: "acks HEX"
  abort                  half a data file, then the connection closes: "acks HEX"
  many N                 N whole jobs at once: "ok K" for the K that got five answers
"""
import socket
import sys
import threading
import time

TIMEOUT = 20


def connect(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def ack(s):
    b = s.recv(1)
    return b.hex().upper() if b else "--"


def send_slowly(s, data):
    for i in range(len(data)):
        s.sendall(data[i:i + 1])
        time.sleep(0.002)


def whole_job(port, queue, name, text, slow=False):
    send = (lambda s, d: send_slowly(s, d)) if slow else (lambda s, d: s.sendall(d))
    control = b"Hclient\nPtester\nJ" + name.encode() + b"\nldfA" + name.encode() + b"\n"
    acks = []
    with connect(port) as s:
        send(s, b"\x02" + queue.encode() + b"\n")
        acks.append(ack(s))
        send(s, b"\x02%d cfA%s\n" % (len(control), name.encode()))
        acks.append(ack(s))
        send(s, control + b"\0")
        acks.append(ack(s))
        send(s, b"\x03%d dfA%s\n" % (len(text), name.encode()))
        acks.append(ack(s))
        send(s, text + b"\0")
        acks.append(ack(s))
    return " ".join(acks)


def refused_file(port, subcommand):
    acks = []
    with connect(port) as s:
        s.sendall(b"\x02lp\n")
        acks.append(ack(s))
        s.sendall(subcommand)
        acks.append(ack(s))
        acks.append(ack(s))  # the server closes: "--"
    return " ".join(acks)


def main():
    port = int(sys.argv[1])
    scenario = sys.argv[2]
    if scenario == "job":
        print("acks", whole_job(port, sys.argv[3], sys.argv[4], sys.argv[5].encode()))
    elif scenario == "traversal":
        print("acks", refused_file(port, b"\x035 dfA/../../../tmp/evil\n"))
    elif scenario == "oversized":
        print("acks", refused_file(port, b"\x03999999999999 dfA1host\n"))
    elif scenario == "silent":
        with connect(port) as s:
            print("closed" if s.recv(1) == b"" else "data")
    elif scenario == "slow":
        print("acks", whole_job(port, "lp", "002slow", b"slow data", slow=True))
    elif scenario == "abort":
        with connect(port) as s:
            s.sendall(b"\x02lp\n")
            first = ack(s)
            s.sendall(b"\x03100 dfA003abort\n")
            second = ack(s)
            s.sendall(b"x" * 50)
            print("acks", first, second)
    elif scenario == "many":
        count = int(sys.argv[3])
        results = [None] * count

        def one(i):
            try:
                results[i] = whole_job(port, "lp", "%03dmany" % i, b"job %d\n" % i)
            except OSError as e:
                results[i] = str(e)

        threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        print("ok", sum(1 for r in results if r == "00 00 00 00 00"))
    else:
        sys.exit("unknown scenario " + scenario)


if __name__ == "__main__":
    main()
