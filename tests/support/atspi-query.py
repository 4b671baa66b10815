#!/usr/bin/python3
"""Reads one application's accessibility tree over AT-SPI, as a screen reader sees it.

    atspi-query.py dump PID                  every object as one JSON line, depth first
    atspi-query.py press PID ROLE NAME [N]   the N-th (from 0) object with that role and name
                                             performs its first action; exit 1 when none does
    atspi-query.py settext PID ROLE NAME TEXT  replaces an editable text's contents

An object is {"path": [child indexes from the application], "role", "name", "description",
"states": [...], "actions": [...], "extents": [x, y, width, height] on the screen,
"text": the text of a text object, "value": the current value of a value object (a progress bar)}.
"""
import json
import sys

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def describe(obj, path):
    node = {
        "path": path,
        "role": obj.getRoleName(),
        "name": obj.name or "",
        "description": obj.description or "",
        "states": sorted(pyatspi.stateToString(s) for s in obj.getState().getStates()),
        "actions": [],
        "extents": [0, 0, 0, 0],
        "text": None,
        "value": None,
    }
    try:
        action = obj.queryAction()
        node["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        node["extents"] = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        pass
    try:
        text = obj.queryText()
        node["text"] = text.getText(0, -1)
    except NotImplementedError:
        pass
    try:
        node["value"] = obj.queryValue().currentValue
    except NotImplementedError:
        pass
    return node


def walk(obj, path=()):
    yield obj, list(path)
    for index in range(obj.childCount):
        child = obj.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, path + (index,))


def find(app, role, name, nth):
    seen = 0
    for obj, _ in walk(app):
        if obj.getRoleName() == role and (obj.name or "") == name:
            if seen == nth:
                return obj
            seen += 1
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, pid = argv[1], int(argv[2])
    app = application(pid)
    if app is None:
        print(f"no accessible application with process id {pid}", file=sys.stderr)
        return 1
    if command == "dump":
        for obj, path in walk(app):
            print(json.dumps(describe(obj, path), ensure_ascii=False))
        return 0
    if command in ("press", "settext") and len(argv) >= 5:
        nth = int(argv[5]) if command == "press" and len(argv) > 5 else 0
        obj = find(app, argv[3], argv[4], nth)
        if obj is None:
            print(f"no {argv[3]} named {argv[4]!r}", file=sys.stderr)
            return 1
        if command == "press":
            action = obj.queryAction()
            return 0 if action.nActions > 0 and action.doAction(0) else 1
        editable = obj.queryEditableText()
        return 0 if editable.setTextContents(argv[5] if len(argv) > 5 else "") else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
