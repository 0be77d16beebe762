#!/usr/bin/env python3
"""Plays a minute of a mission as a player would and records it (fps-game --record).

It reads the player's and the enemies' positions through the driver and answers with input only
(keys and the pad's look stick), so the recording replays without it. Used to make the committed
fight in tests/data/; run it again when the mission changes on purpose:

    scripts/record-fight.py build/release/fps-game tests/data/fight-minute.rec
"""
import math
import os
import subprocess
import sys
import tempfile

STEPS = 3600  # a minute of 1/60 s steps
CHUNK = 5     # steps between two looks at the world


def main():
    game, out = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        store = os.path.join(tmp, "fight.db")
        # The mission's level comes from the store; the recording keeps the store as it starts.
        subprocess.run([game, "--headless", "--store", store, "--scene", "Splash"],
                       input="set Level 4\nset Mode 0\n", text=True, check=True,
                       stdout=subprocess.DEVNULL)
        p = subprocess.Popen([game, "--headless", "--store", store, "--scene", "GamePlay",
                              "--record", out], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             text=True, bufsize=1)

        def ask(line):
            p.stdin.write(line + "\n")
            p.stdin.flush()
            return p.stdout.readline().strip()

        held = set()

        def key(name, down):
            if down != (name in held):
                ask(f"key {name} {'down' if down else 'up'}")
                (held.add if down else held.discard)(name)

        look = 0.0
        for chunk in range(STEPS // CHUNK):
            pos = ask("fps pos").split()
            enemies = ask("fps enemies")
            if len(pos) < 5 or enemies in ("none", "") or enemies.startswith("error"):
                for k in list(held):
                    key(k, False)
                ask(f"frames {CHUNK}")
                continue
            x, z, yaw = float(pos[0]), float(pos[2]), float(pos[4])
            best = None
            for item in enemies.split():
                ex, _, ez = (float(v) for v in item.split("@(")[1].rstrip(")").split(","))
                d = math.hypot(ex - x, ez - z)
                if best is None or d < best[0]:
                    best = (d, ex, ez)
            d, ex, ez = best
            want = math.degrees(math.atan2(ex - x, ez - z))
            err = (want - yaw + 540.0) % 360.0 - 180.0
            stick = 0.0 if abs(err) < 1.5 else math.copysign(min(1.0, 0.25 + abs(err) / 60.0), err)
            if stick != look:
                ask(f"pad axis rightx {stick:.2f}")
                look = stick
            key("forward", d > 30)
            key("backward", d < 22)
            side = (chunk // 12) % 2  # strafe one way, then the other, every two seconds
            key("left", d <= 30 and side == 0)
            key("right", d <= 30 and side == 1)
            ammo = ask("fps ammo")
            hp = ask("fps hp")
            if hp.lstrip("-").isdigit() and int(hp) < 45 and chunk % 12 == 0:
                ask("touch down 9 heal")  # a health kit
                ask("touch up 9 heal")
            key("fire", abs(err) < 6 and not ammo.endswith("reloading") and not ammo.startswith("0"))
            key("reload", ammo.startswith("0 ") and "reloading" not in ammo and chunk % 2 == 0)
            ask(f"frames {CHUNK}")
        print("player", ask("fps hp"), "ammo", ask("fps ammo"), "enemies", ask("fps enemies"))
        p.stdin.close()
        p.wait()
        return p.returncode


if __name__ == "__main__":
    sys.exit(main())
