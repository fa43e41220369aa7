#!/usr/bin/python3
"""An emulated KORVELINE J7 on hidraw for umockdev.

Builds USB mice in a umockdev testbed: the USB device, its two HID interfaces (configuration
on usage page 0xFF01, update on 0xFFAB) with their report descriptors in sysfs, and one hidraw
node each. It carries bytes only: what the program writes to a node goes out on stdout, and
input reports come in on stdin; the mouse's behaviour lives in the one simulated mouse (ui/sim)
of the process that drives this one.

Run it under umockdev-wrapper: the uevents it sends are built with libudev from the emulated
sysfs, which only the preload shows. Programs under test need LD_PRELOAD=libumockdev-preload.so.0
and UMOCKDEV_DIR set to the directory of the "ready" line.

stdin, one JSON object a line:
  {"cmd": "plug", "id": "m1", "vendorId": 43172, "productId": 16385, "product": "KORVELINE J7",
   "serial": "", "port": "1-1", "deny": false}       -> {"event": "plugged", "id", "nodes": {...}}
  {"cmd": "unplug", "id": "m1"}                      -> {"event": "unplugged", "id"}
  {"cmd": "hangup", "id": "m1"}                      -> {"event": "hung-up", "id"}
      (the mouse dies without a word to udev: its nodes hang up, sysfs still lists it, and a
      later unplug sends the remove events)
  {"cmd": "input", "node": "/dev/hidraw0", "data": "f0 01 ..."}  (report id first)
  {"cmd": "quit"}
stdout: {"event": "ready", "dir": ...}, the answers above, and
  {"event": "output", "node": "/dev/hidraw0", "data": "f0 ..."} for each report written.
"""

import errno
import fcntl
import json
import os
import queue
import select
import sys
import termios
import threading
import time
import tty

import gi

gi.require_version('UMockdev', '1.0')
from gi.repository import UMockdev  # noqa: E402

HIDRAW_MAJOR = 241

# Vendor collections with 63 data bytes in and out behind report id 0xF0 (configuration), and
# 64 out / 63 in behind 0xAB (update), as the mouse declares them.
CONFIG_DESCRIPTOR = bytes.fromhex(
    '06 01 FF 09 10 A1 01 85 F0 15 00 26 FF 00 75 08 95 3F 09 01 81 02 09 01 91 02 C0')
UPDATE_DESCRIPTOR = bytes.fromhex(
    '06 AB FF 09 01 A1 01 85 AB 15 00 26 FF 00 75 08 95 40 09 02 91 02 95 3F 09 03 81 02 C0')
# (interface name, number, descriptor, output report size on the node including the id byte)
INTERFACES = [('config', 0, CONFIG_DESCRIPTOR, 64), ('update', 1, UPDATE_DESCRIPTOR, 65)]

out_lock = threading.Lock()
# With J7_BRIDGE_TRACE set, each chunk read from a node and each report written to it goes to that
# file with its time, and how long the program took to read it: where a rare stall stands.
TRACE = open(os.environ['J7_BRIDGE_TRACE'], 'a', buffering=1) if os.environ.get('J7_BRIDGE_TRACE') else None
trace_lock = threading.Lock()


def trace(line):
    if TRACE:
        with trace_lock:
            TRACE.write('%.6f %s\n' % (time.time(), line))


def emit(message):
    with out_lock:
        sys.stdout.write(json.dumps(message) + '\n')
        sys.stdout.flush()


def hex_of(data):
    return ' '.join('%02x' % b for b in data)


class Node:
    """One hidraw node: a raw pty whose slave the testbed's dev/ links to."""

    def __init__(self, testbed_root, name, out_size, deny):
        self.name = name
        self.path = '/dev/' + name
        self.out_size = out_size
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        attrs = termios.tcgetattr(self.slave)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        # The slave stays open here too, so the program's close() is no hang-up, and so that
        # FIONREAD tells when the program has read the last report.
        self.link = os.path.join(testbed_root, 'dev', name)
        slave_name = os.ttyname(self.slave)
        if deny:
            os.chmod(slave_name, 0)
        os.symlink(slave_name, self.link)
        self.inputs = queue.Queue()
        self.closed = threading.Event()
        self.reader = threading.Thread(target=self.read_loop, daemon=True)
        self.writer = threading.Thread(target=self.write_loop, daemon=True)
        self.reader.start()
        self.writer.start()

    def read_loop(self):
        pending = b''
        while not self.closed.is_set():
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                return
            pending += chunk
            trace('%s read %d pending %d: %s' % (self.name, len(chunk), len(pending), hex_of(chunk[:12])))
            # The pty is a byte stream; the program writes whole reports of the node's size.
            while len(pending) >= self.out_size:
                report, pending = pending[:self.out_size], pending[self.out_size:]
                emit({'event': 'output', 'node': self.path, 'data': hex_of(report)})

    def unread_bytes(self):
        buf = bytearray(4)
        fcntl.ioctl(self.slave, termios.FIONREAD, buf)
        return int.from_bytes(buf, sys.byteorder)

    def write_loop(self):
        # One report at a time: the next goes in once the program has read the last, so a read
        # of the node gives exactly one report, as hidraw does.
        while not self.closed.is_set():
            try:
                report = self.inputs.get(timeout=0.2)
            except queue.Empty:
                continue
            try:
                written = os.write(self.master, report)
            except OSError as error:
                trace('%s write failed %s' % (self.name, error))
                return
            t0 = time.monotonic()
            trace('%s wrote %d/%d: %s' % (self.name, written, len(report), hex_of(report[:12])))
            # The pty hands bytes over to the reading side a moment later (a kernel work item):
            # wait until they are there, or a little while in case the program took them at
            # once, and then until the program has read them all.
            deadline = time.monotonic() + 0.2
            while not self.closed.is_set() and self.unread_bytes() == 0 and time.monotonic() < deadline:
                time.sleep(0.0005)
            seen = time.monotonic()
            while not self.closed.is_set() and self.unread_bytes() > 0:
                time.sleep(0.001)
            trace('%s taken after %.1f ms (seen after %.1f ms)' % (self.name, (time.monotonic() - t0) * 1000, (seen - t0) * 1000))

    def hang_up(self):
        if self.closed.is_set():
            return
        self.closed.set()
        # Closing the master hangs up the program's descriptor: its reads and writes fail, as
        # for a device that is gone.
        os.close(self.master)
        self.reader.join()
        self.writer.join()

    def close(self):
        try:
            os.unlink(self.link)
        except FileNotFoundError:
            pass
        self.hang_up()
        os.close(self.slave)


class Testbed:
    def __init__(self):
        self.bed = UMockdev.Testbed.new()
        self.root = self.bed.get_root_dir()
        os.makedirs(os.path.join(self.root, 'dev'), exist_ok=True)
        self.mice = {}  # id -> (syspaths leaf first, [Node])
        self.nodes = {}  # '/dev/hidrawN' -> Node
        self.hid_seq = 0

    def free_minor(self):
        # The kernel gives the lowest free minor, so a replugged mouse gets its old node name back.
        used = {int(n[len('/dev/hidraw'):]) for n in self.nodes}
        minor = 0
        while minor in used:
            minor += 1
        return minor

    def plug(self, cmd):
        mouse_id = cmd['id']
        if mouse_id in self.mice:
            raise ValueError('%s is plugged in already' % mouse_id)
        vid, pid = cmd['vendorId'], cmd['productId']
        port = cmd.get('port', '1-1')
        serial = cmd.get('serial', '')
        product = cmd['product']
        usb_attrs = ['idVendor', '%04x' % vid, 'idProduct', '%04x' % pid, 'product', product,
                     'manufacturer', 'KORVELINE', 'bcdDevice', '0100', 'busnum', '1',
                     'devnum', str(2 + len(self.mice))]
        if serial:
            usb_attrs += ['serial', serial]
        usb = self.bed.add_device('usb', 'usb1/' + port, None, usb_attrs,
                                  ['DEVTYPE', 'usb_device', 'PRODUCT', '%x/%x/100' % (vid, pid)])
        # Under the preload each add_device sends its "add" event at once: parents go first, and
        # everything a listener reads on an event must be in place before its add_device.
        syspaths = [usb]
        nodes = {}
        made = []
        for name, number, descriptor, out_size in INTERFACES:
            intf = self.bed.add_device('usb', '%s:1.%d' % (port, number), usb,
                                       ['bInterfaceNumber', '%02x' % number, 'bInterfaceClass', '03'],
                                       ['DEVTYPE', 'usb_interface', 'INTERFACE', '3/0/0'])
            self.hid_seq += 1
            hid_name = '0003:%04X:%04X.%04X' % (vid, pid, self.hid_seq)
            hid = self.bed.add_device('hid', hid_name, intf, [],
                                      ['HID_ID', '0003:%08X:%08X' % (vid, pid), 'HID_NAME', product,
                                       'HID_UNIQ', serial, 'HID_PHYS', 'usb-0000:00:14.0-%s/input%d' % (port, number)])
            self.bed.set_attribute_binary(hid, 'report_descriptor', descriptor)
            minor = self.free_minor()
            raw_name = 'hidraw%d' % minor
            node = Node(self.root, raw_name, out_size, cmd.get('deny', False))
            self.nodes[node.path] = node
            made.append(node)
            # The kernel's class device links back to the HID device above it.
            raw_dir = os.path.join(self.root, hid.lstrip('/'), raw_name)
            os.makedirs(raw_dir)
            os.symlink('..', os.path.join(raw_dir, 'device'))
            raw = self.bed.add_device('hidraw', raw_name, hid, ['dev', '%d:%d' % (HIDRAW_MAJOR, minor)],
                                      ['DEVNAME', node.path, 'MAJOR', str(HIDRAW_MAJOR), 'MINOR', str(minor)])
            syspaths = [raw, hid, intf] + syspaths
            nodes[name] = node.path
        self.mice[mouse_id] = (syspaths, made)
        emit({'event': 'plugged', 'id': mouse_id, 'nodes': nodes})

    def unplug(self, cmd):
        mouse_id = cmd['id']
        syspaths, made = self.mice.pop(mouse_id)
        for node in made:
            node.close()
            del self.nodes[node.path]
        # umockdev sends no remove event and removes no children itself: leaf first, by hand.
        for path in syspaths:
            self.bed.uevent(path, 'remove')
            self.bed.remove_device(path)
        emit({'event': 'unplugged', 'id': mouse_id})

    def hangup(self, cmd):
        _, made = self.mice[cmd['id']]
        for node in made:
            node.hang_up()
        emit({'event': 'hung-up', 'id': cmd['id']})

    def input(self, cmd):
        node = self.nodes.get(cmd['node'])
        if node is None:
            emit({'event': 'error', 'message': 'no node %s' % cmd['node']})
            return
        node.inputs.put(bytes.fromhex(cmd['data']))


def main():
    bed = Testbed()
    emit({'event': 'ready', 'dir': bed.root})
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        cmd = json.loads(line)
        try:
            if cmd['cmd'] == 'quit':
                break
            getattr(bed, cmd['cmd'])(cmd)
        except Exception as error:  # a broken command is the test's fault: say so and go on
            emit({'event': 'error', 'message': '%s: %s' % (cmd.get('cmd'), error)})
    for mouse_id in list(bed.mice):
        bed.unplug({'id': mouse_id})


if __name__ == '__main__':
    main()
