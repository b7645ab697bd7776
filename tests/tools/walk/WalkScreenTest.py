#!/usr/bin/env python3
"""The walk's screenshots ask the X server for nothing: a screenshot that reads the windows through X holds the
server (ImageMagick grabs it), and the program's round trips then wait behind the screenshot; the walk wrote those
waits as stalls of the program. The server is held by the test here while a screenshot is taken."""
import importlib.machinery
import importlib.util
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

WALK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "walk")


def load_walk():
    loader = importlib.machinery.SourceFileLoader("walk", WALK)
    spec = importlib.util.spec_from_loader("walk", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def free_display():
    for number in range(180, 260):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise RuntimeError("no free display")


class XClient:
    """A bare X connection, enough to hold the server and to ask it one round trip."""

    def __init__(self, number):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(f"/tmp/.X11-unix/X{number}")
        self.sock.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0))
        head = self.read(8)
        if head[0] != 1:
            raise RuntimeError("the X server refused the connection")
        self.read(struct.unpack("<H", head[6:8])[0] * 4)

    def read(self, size):
        data = b""
        while len(data) < size:
            part = self.sock.recv(size - len(data))
            if not part:
                raise RuntimeError("the X server closed the connection")
            data += part
        return data

    def round_trip(self):
        self.sock.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus
        self.read(32)

    def hold_server(self, held):
        self.sock.sendall(struct.pack("<BxH", 36 if held else 37, 1))  # GrabServer / UngrabServer
        self.round_trip()


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("convert"), "needs Xvfb and ImageMagick")
class WalkScreenTest(unittest.TestCase):
    def setUp(self):
        self.walk = load_walk()
        self.folder = tempfile.mkdtemp()
        self.number = free_display()
        self.server = self.walk.start_screen_server(f":{self.number}", os.path.join(self.folder, "screen"))
        deadline = time.time() + 30
        while not os.path.exists(f"/tmp/.X11-unix/X{self.number}"):
            self.assertIsNone(self.server.poll(), "the X server ended")
            self.assertLess(time.time(), deadline, "the X server did not start")
            time.sleep(0.1)
        self.client = XClient(self.number)
        self.addCleanup(self.client.sock.close)

    def tearDown(self):
        self.server.terminate()
        self.server.wait(10)
        shutil.rmtree(self.folder)

    def test_a_screenshot_is_taken_while_another_client_holds_the_server(self):
        os.environ["DISPLAY"] = f":{self.number}"  # where a screenshot through X would look
        self.client.hold_server(True)
        cases = [("whole.png", None, "1366x768"), ("box.png", "200x100+30+40", "200x100")]
        done = {}

        def take():
            for name, crop, _ in cases:
                self.walk.save_screen(os.path.join(self.folder, "screen"), os.path.join(self.folder, name), crop)
                done[name] = True

        worker = threading.Thread(target=take, daemon=True)
        worker.start()
        worker.join(20)
        finished = not worker.is_alive()
        self.client.hold_server(False)
        worker.join(20)
        self.assertTrue(finished, "the screenshot waited for the held server")
        for name, _, size in cases:
            shown = subprocess.run(["identify", "-format", "%wx%h", os.path.join(self.folder, name)],
                                   capture_output=True, text=True, check=True).stdout
            self.assertEqual(size, shown, name)


if __name__ == "__main__":
    sys.exit(unittest.main())
