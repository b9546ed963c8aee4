#!/usr/bin/python3
# Finds an application's accessible object by its name, as a screen reader sees it over
# AT-SPI, prints its role and actions (in lower case), and performs one of them.
# Arguments: <application name> <object name> [action]
import sys

import pyatspi


def find(node, name, depth=0):
    if node is None or depth > 30:
        return None
    if node.name == name:
        return node
    for child in node:
        found = find(child, name, depth + 1)
        if found is not None:
            return found
    return None


app_name, name = sys.argv[1], sys.argv[2]
action = sys.argv[3] if len(sys.argv) > 3 else None
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == app_name:
        target = find(app, name)
        break
else:
    sys.exit("no application %s" % app_name)
if target is None:
    sys.exit("no object %s in %s" % (name, app_name))
actions = target.queryAction()
names = [actions.getName(i).lower() for i in range(actions.nActions)]
print("%s: %s" % (target.getRoleName(), " ".join(names)))
if action:
    if action not in names:
        sys.exit("no action %s" % action)
    actions.doAction(names.index(action))
