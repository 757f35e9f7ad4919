"""A Qt 5 window with one line edit, for the desktop session test.

Prints one JSON object a line on standard output: {"window": XID} once the
window is shown, then {"text": ...} each time the line edit's text changes.
Reads commands on standard input: "clear" empties the line edit, "refocus"
takes the keyboard focus from it and gives it back, "quit" ends. Run with QT_IM_MODULE=fcitx so that keys reach Fcitx5 through its Qt
input context plugin.
"""
import json
import sys

from PyQt5.QtCore import QSocketNotifier, QTimer
from PyQt5.QtWidgets import QApplication, QLineEdit


def report(**fields):
    print(json.dumps(fields, ensure_ascii=False), flush=True)


class Window(QLineEdit):
    def __init__(self, title):
        super().__init__()
        self.setWindowTitle(title)
        self.resize(480, 60)
        self.move(40, 40)
        self.textChanged.connect(lambda text: report(text=text))
        self.reported = False

    def showEvent(self, event):
        super().showEvent(event)
        if not self.reported:
            self.reported = True
            # Reported once the window system has the window.
            QTimer.singleShot(0, lambda: report(window=int(self.winId())))


def main():
    app = QApplication(sys.argv[:1])
    window = Window(sys.argv[1] if len(sys.argv) > 1 else "quvo-session-qt")

    def on_command():
        line = sys.stdin.readline()
        if not line or line.strip() == "quit":
            app.quit()
        elif line.strip() == "clear":
            window.clear()
        elif line.strip() == "refocus":
            window.clearFocus()
            window.activateWindow()
            window.setFocus()

    notifier = QSocketNotifier(sys.stdin.fileno(), QSocketNotifier.Read)
    notifier.activated.connect(on_command)
    window.show()
    window.activateWindow()
    window.setFocus()
    sys.exit(app.exec_())


if __name__ == "__main__":
    main()
