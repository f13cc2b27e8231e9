# What the AT-SPI tests share: the program's accessible objects as pyatspi shows them.
import pyatspi


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def program_nodes():
    """Every accessible object of the running program."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "pelmar":
            continue
        yield from walk(app)


def find(match):
    """The program's first object that match takes, or None."""
    return next((node for node in program_nodes() if match(node)), None)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)
