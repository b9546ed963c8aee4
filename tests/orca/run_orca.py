#!/usr/bin/python3
# Starts Orca in this process, under its own name, with the settings given here.
# /usr/bin/orca refuses to start while any other Orca of the user runs, and its --replace
# kills them all; the tests run Orca beside whatever else the machine runs.
# Arguments: <prefs folder> [debug file]
import sys

from orca import debug

if len(sys.argv) > 2:
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(sys.argv[2], "w", buffering=1)  # whole lines even if Orca is killed

from orca import orca

SETTINGS = {
    "enableSpeech": True,
    "speechServerFactory": "orca.speechdispatcherfactory",
    "enableSound": False,
    "enableBraille": False,
    "enableBrailleMonitor": False,
    # Typed keys would fill the speech file with their names.
    "enableKeyEcho": False,
    "enableEchoByCharacter": False,
    "enableEchoByWord": False,
    "enableEchoBySentence": False,
    "enableTutorialMessages": False,
    "onlySpeakDisplayedText": False,
}

manager = orca.getSettingsManager()
manager.activate(sys.argv[1], SETTINGS)
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
