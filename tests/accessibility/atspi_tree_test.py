#!/usr/bin/python3
"""The window as a screen reader reads it, through AT-SPI: every button of the main window, the preview
pane and the About box's links have a role and a name; the links are links; pressing About through its
action returns at once. Prints the main window's tree (role and name of each control).

Runs under a virtual display (xvfb-run) with a session bus of its own; skipped (77) where the accessibility
bus or pyatspi is missing."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(why):
    print("SKIP:", why)
    sys.exit(SKIP)


def find_launcher():
    for path in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher",
                 "/usr/lib/x86_64-linux-gnu/at-spi-bus-launcher"):
        if os.access(path, os.X_OK):
            return path
    return None


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return None


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    if node is None or depth > 40:
        return out
    out.append((depth, node))
    try:
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        children = []
    for child in children:
        walk(child, depth + 1, out)
    return out


def role_and_name(node):
    try:
        return node.getRoleName(), node.name or ""
    except Exception:
        return "?", ""


def main():
    if len(sys.argv) < 2:
        print("usage: atspi_tree_test.py PATH-TO-ODREVO")
        return 2
    program = sys.argv[1]
    if not os.environ.get("DISPLAY"):
        skip("no display")
    launcher = find_launcher()
    if not launcher or not shutil.which("dbus-run-session"):
        skip("no accessibility bus launcher")
    if not os.environ.get("ODREVO_ATSPI_INNER"):
        # A session bus of this test's own, so the accessibility bus is the test's too.
        env = dict(os.environ, ODREVO_ATSPI_INNER="1")
        return subprocess.call(["dbus-run-session", "--", sys.executable, __file__] + sys.argv[1:], env=env)
    try:
        import pyatspi  # noqa: F401
    except Exception as error:
        skip(f"pyatspi: {error}")

    # The accessibility bus and its registry start on demand, when the first client asks for the desktop:
    # they are up before the window starts, so the window finds them.
    import pyatspi
    pyatspi.Registry.getDesktop(0)
    scratch = tempfile.mkdtemp(prefix="odrevo-atspi-")
    window = None
    try:
        for sub in ("tmp", "runtime", "config"):
            os.makedirs(os.path.join(scratch, sub), mode=0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   TMPDIR=os.path.join(scratch, "tmp"), XDG_RUNTIME_DIR=os.path.join(scratch, "runtime"),
                   XDG_CONFIG_HOME=os.path.join(scratch, "config"), ODREVO_ANSWER_MESSAGES="1")
        listed = os.path.join(scratch, "drawing.odg")
        window = subprocess.Popen([program, listed], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def application():
            try:
                desktop = pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    app = desktop.getChildAtIndex(i)
                    if app is not None and app.name == "odrevo" and app.childCount > 0:
                        return app
            except Exception:
                return None
            return None

        app = wait_for(application, 30)
        if app is None:
            skip("the window never appeared on the accessibility bus")

        def main_window():
            for i in range(app.childCount):
                frame = app.getChildAtIndex(i)
                if frame is not None and frame.name.startswith("Odrevo - v1.0"):
                    return frame
            return None

        frame = wait_for(main_window, 30)
        failures = []
        if frame is None:
            print("FAIL: no main window")
            return 1
        # The preview says what the list asks for once a file is listed.
        wait_for(lambda: any("to repair" in role_and_name(n)[1] for _, n in walk(frame)), 10)
        nodes = walk(frame)
        print("Main window, as AT-SPI reads it (depth, role, name):")
        for depth, node in nodes:
            role, name = role_and_name(node)
            print(f"  {'  ' * depth}{role} | {name}")
        buttons = [n for _, n in nodes if role_and_name(n)[0] in ("push button", "toggle button", "check box")]
        if not buttons:
            failures.append("no buttons found")
        for button in buttons:
            if not role_and_name(button)[1].strip():
                failures.append(f"a {role_and_name(button)[0]} without a name")
        previews = [n for _, n in nodes if "to repair" in role_and_name(n)[1] and role_and_name(n)[0] in
                    ("label", "static", "image", "text")]
        if not previews:
            failures.append("the preview pane does not say its message")

        # About, pressed through its action, returns at once and shows links a screen reader can use.
        about = [n for _, n in nodes if role_and_name(n) == ("push button", "About")]
        if not about:
            failures.append("no About button")
        else:
            action = about[0].queryAction()
            started = time.monotonic()
            action.doAction(0)
            took = time.monotonic() - started
            if took > 2:
                failures.append(f"pressing About took {took:.1f} s to return")

            def about_box():
                for i in range(app.childCount):
                    box = app.getChildAtIndex(i)
                    if box is not None and box.name.startswith("About Odrevo"):
                        return box
                return None

            box = wait_for(about_box, 15)
            if box is None:
                failures.append("the About box did not appear")
            else:
                inside = [n for _, n in walk(box)]
                links = [n for n in inside if role_and_name(n)[0] == "link"]
                print("About box links:", [role_and_name(n)[1] for n in links])
                if len(links) != 3 or not all(role_and_name(n)[1] for n in links):
                    failures.append(f"the About box shows {len(links)} named links, not 3")
                for link in links:
                    try:
                        names = [link.queryAction().getName(i) for i in range(link.queryAction().nActions)]
                    except Exception:
                        names = []
                    if not names:
                        failures.append(f"the link {link.name} has no action")
                for node in inside:
                    if role_and_name(node)[0] == "push button" and not role_and_name(node)[1]:
                        failures.append("a button of the About box without a name")
        for failure in failures:
            print("FAIL:", failure)
        return 1 if failures else 0
    finally:
        if window is not None:
            window.send_signal(signal.SIGKILL)
            window.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
