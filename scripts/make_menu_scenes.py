#!/usr/bin/env python3
"""Writes scenes/splash.json and scenes/main_menu.json, the front end's two scenes, and the cars
of the vehicle run's scenes (game_play_run.json, game_over_run.json, main_menu_run.json).

The menu scene holds 60 level buttons, six showroom weapons and a dozen dialogs; they are laid
out here in a few loops instead of by hand. Run it after changing the layout and commit both the
script and the JSON; `--check` (run by the tests) fails when the committed files differ from what
the script makes.

Widget rectangles are fractions of the screen from its bottom-left corner. Panels and dialogs sit
in a 16:9 frame (`aspectFit`) so they keep their shapes on wide phones; the Back buttons hug the
left edge, the cash the right one; backdrops stretch over the whole screen.
"""
import json
import math
import sys
from collections import namedtuple
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCENES = ROOT / "scenes"

# --- the armoury's weapons: the missions' weapon order, positions 1..6 -------------------------
# (name, damage, shots a second, magazine, price, model colour)
WEAPONS = [
    ("Revolver", 40, 2, 6, 0, (0.55, 0.55, 0.6)),
    ("SMG", 16, 10, 32, 1000, (0.3, 0.32, 0.35)),
    ("Shotgun", 70, 1, 8, 2500, (0.45, 0.3, 0.18)),
    ("Rifle", 30, 7, 30, 5000, (0.35, 0.4, 0.25)),
    ("Sniper", 120, 0.6, 5, 8000, (0.2, 0.25, 0.2)),
    ("MachineGun", 26, 12, 100, 12000, (0.25, 0.25, 0.28)),
]
# The vehicles, one table for the garage's models and cards and the run's cars, in the garage's
# order (garage vehicle i + 1 is the run's Car<i + 1>). Each step up in price is faster at the top
# and no worse off the line or in the corners. Top speed is where the car's engine stops pushing;
# 0-100 km/h is what the car does at full throttle on the flat (a test drives each one and checks
# both against the card); grip sets the tyres' friction and how hard the car may turn at speed.
Vehicle = namedtuple("Vehicle", "name price colour shape mass engine top_speed zero_to_100 grip")
VEHICLES = [
    #       name        price  body colour            shape       kg   N/wheel km/h  s    grip
    Vehicle("Hatchback", 0, (0.85, 0.85, 0.88), "hatchback", 1000, 1700, 110, 10.5, 5),
    Vehicle("Pickup", 1500, (0.25, 0.45, 0.3), "pickup", 1600, 3000, 125, 9.3, 5),
    Vehicle("Rally", 3000, (0.2, 0.35, 0.8), "rally", 1100, 2500, 140, 7.3, 7),
    Vehicle("Muscle", 6000, (0.75, 0.15, 0.12), "muscle", 1500, 4000, 155, 6.0, 7),
    Vehicle("Sports", 9000, (0.95, 0.75, 0.1), "sports", 1250, 3900, 170, 5.0, 8),
    Vehicle("Supercar", 14000, (0.15, 0.15, 0.17), "supercar", 1350, 5000, 190, 4.2, 9),
]
# Each shape's body in metres: length, width, height of the body box, wheel radius; the cabin's
# share of the length, its height and how far forward its centre sits (share of the length).
VehicleShape = namedtuple("VehicleShape", "length width height wheel cabin cabin_height cabin_at")
VEHICLE_SHAPES = {
    "hatchback": VehicleShape(3.9, 1.7, 0.6, 0.33, 0.55, 0.5, -0.05),
    "pickup": VehicleShape(4.9, 1.9, 0.75, 0.42, 0.3, 0.6, 0.14),
    "rally": VehicleShape(4.2, 1.8, 0.6, 0.36, 0.5, 0.46, -0.05),
    "muscle": VehicleShape(4.7, 1.9, 0.62, 0.38, 0.42, 0.44, -0.12),
    "sports": VehicleShape(4.4, 1.85, 0.5, 0.35, 0.4, 0.38, -0.08),
    "supercar": VehicleShape(4.5, 1.95, 0.42, 0.36, 0.36, 0.34, -0.02),
}
GARAGE_SCALE = 0.32  # the garage's models are the run's cars at this size
RUN_COURSES = 4  # the vehicle run's levels: one spawn group each in "Game Play"
MODES = [("ASSAULT", "Clear the compound"), ("NIGHT OPS", "Strike after dark"),
         ("LAST STAND", "Hold against the odds")]
LEVELS = 20

# --- sprites: flat colours until the renderer draws the icons ----------------------------------
ICONS = {
    "pause": (0.9, 0.9, 0.9), "play": (0.98, 0.62, 0.12), "resume": (0.98, 0.62, 0.12),
    "restart": (0.25, 0.55, 0.9), "home": (0.25, 0.55, 0.9), "next": (0.2, 0.72, 0.35),
    "back": (0.28, 0.33, 0.42), "close": (0.75, 0.22, 0.22), "heal": (0.2, 0.75, 0.35),
    "settings": (0.28, 0.33, 0.42), "music_on": (0.2, 0.72, 0.35), "music_off": (0.45, 0.45, 0.48),
    "sfx_on": (0.2, 0.72, 0.35), "sfx_off": (0.45, 0.45, 0.48), "arrow_left": (0.98, 0.62, 0.12),
    "arrow_right": (0.98, 0.62, 0.12), "lock": (0.78, 0.8, 0.84), "star": (1.0, 0.82, 0.2),
    "cart": (0.2, 0.72, 0.35), "exit": (0.75, 0.22, 0.22), "rate": (1.0, 0.82, 0.2),
    "more": (0.25, 0.55, 0.9), "check": (0.2, 0.72, 0.35), "reset": (0.75, 0.22, 0.22),
    "cash": (1.0, 0.82, 0.2), "garage": (0.25, 0.55, 0.9), "tutorial": (0.25, 0.55, 0.9),
}


def sprite(w, h, rgba):
    return {"width": w, "height": h, "pixelsPerUnit": 100, "color": list(rgba)}


MENU_SPRITES = {
    "Backdrop": sprite(1920, 1080, (0.06, 0.08, 0.11, 0.82)),
    "TopBar": sprite(1920, 120, (0.04, 0.05, 0.07, 0.9)),
    "Card": sprite(600, 400, (0.1, 0.13, 0.18, 0.92)),
    "Stripe": sprite(1920, 12, (0.98, 0.62, 0.12, 1)),
    "Primary": sprite(400, 120, (0.98, 0.55, 0.1, 1)),
    "Secondary": sprite(300, 90, (0.22, 0.3, 0.42, 1)),
    "Danger": sprite(300, 90, (0.75, 0.22, 0.22, 1)),
    "Confirm": sprite(300, 90, (0.2, 0.65, 0.32, 1)),
    "Dim": sprite(1920, 1080, (0, 0, 0, 0.72)),
    "Dialog": sprite(900, 500, (0.12, 0.15, 0.2, 0.98)),
    "LevelOpen": sprite(160, 160, (0.22, 0.42, 0.62, 1)),
    "LockShade": sprite(160, 160, (0.05, 0.06, 0.08, 0.78)),
    "Mode1": sprite(500, 600, (0.55, 0.34, 0.12, 1)),
    "Mode2": sprite(500, 600, (0.16, 0.24, 0.45, 1)),
    "Mode3": sprite(500, 600, (0.5, 0.14, 0.14, 1)),
    "LoadingBack": sprite(1920, 1080, (0.03, 0.04, 0.05, 1)),
    "LoadingBar": sprite(800, 40, (0.98, 0.62, 0.12, 1)),
    "SpecsBack": sprite(500, 400, (0.05, 0.07, 0.1, 0.85)),
}
MENU_SPRITES.update({"icon." + n: sprite(128, 128, c + (1,)) for n, c in ICONS.items()})

# --- building blocks ---------------------------------------------------------------------------

# A thumb's smallest target, 48 dp, is 0.11 of the screen's height on a 6.5-inch phone: every
# button is at least TAP high, and an icon button at least ICON_TAP wide (square in the 16:9
# frame).
TAP = 0.12
ICON_TAP = TAP * 9 / 16


def rect(x, y, w, h, fit=True, anchor=0.5):
    r = {"type": "RectTransform", "x": x, "y": y, "width": w, "height": h}
    if fit:
        r["aspectFit"] = True
        r["anchorX"] = anchor
    return r


def obj(name, components=None, children=None, active=True, **extra):
    o = {"name": name}
    if not active:
        o["active"] = False
    o.update(extra)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def label(name, text, x, y, w, h, size=32, anchor=0.5, fit=True):
    return obj(name, [rect(x, y, w, h, fit, anchor), {"type": "Label", "text": text,
                                                       "fontSize": size}])


def image(name, sprite_name, x, y, w, h, fit=True, anchor=0.5, children=None, active=True):
    return obj(name, [rect(x, y, w, h, fit, anchor), {"type": "Image", "sprite": sprite_name}],
               children, active)


def call(target, script, handler, arg=None):
    b = {"target": target, "script": script, "handler": handler}
    if arg is not None:
        b["arg"] = arg
    return b


def button(name, sprite_name, x, y, w, h, on_click, text=None, size=32, anchor=0.5,
           children=None, active=True):
    kids = list(children or [])
    if text is not None:
        kids.append(label("Text", text, x, y, w, h, size, anchor))
    return obj(name, [rect(x, y, w, h, True, anchor), {"type": "Image", "sprite": sprite_name},
                      {"type": "Button", "interactable": True, "sprite": sprite_name,
                       "onClick": on_click}], kids, active)


def icon_button(name, icon, x, y, size, on_click, caption=None, anchor=0.5, active=True):
    """A square icon button with an optional caption under it (labels never block a press)."""
    h = size * 16 / 9  # square on screen inside the 16:9 frame
    kids = [label("Caption", caption, x - 0.03, y - 0.075, size + 0.06, 0.06, 22, anchor)] \
        if caption else []
    return button(name, "icon." + icon, x, y, size, h, on_click, children=kids, anchor=anchor,
                  active=active)


def backdrop(name="Backdrop", sprite_name="Backdrop"):
    return image(name, sprite_name, 0, 0, 1, 1, fit=False)


def dialog(name, title, body, buttons, active=False, children_first=None):
    """A modal dialog: a full-screen dim image that takes every press, a box, its texts."""
    box = [image("Box", "Dialog", 0.27, 0.3, 0.46, 0.42),
           label("Title", title, 0.29, 0.6, 0.42, 0.09, 40),
           label("Body", body, 0.29, 0.47, 0.42, 0.1, 28)]
    kids = (children_first or []) + box + buttons
    return obj(name, [rect(0, 0, 1, 1, False), {"type": "Image", "sprite": "Dim"}], kids, active)


def top_bar(title, back_target, back_script, back_handler, cash=False):
    kids = [image("TopBar", "TopBar", 0, 0.86, 1, 0.14, fit=False),
            label("Title", title, 0.3, 0.87, 0.4, 0.12, 48),
            icon_button("BackButton", "back", 0.015, 0.868, ICON_TAP,
                        [call(back_target, back_script, back_handler)], anchor=0)]
    if cash:
        kids += [image("CashIcon", "icon.cash", 0.8, 0.895, 0.035, 0.062, anchor=1),
                 label("TotalEarningTxt", " $ 0", 0.84, 0.88, 0.15, 0.09, 36, anchor=1)]
    return kids


def vec(*v):
    return list(v)


CAMERA_CLEAR = (0.2, 0.3, 0.4, 1)  # what a camera clears the screen to


# --- the splash --------------------------------------------------------------------------------


def splash_scene():
    sprites = {
        "SplashBack": sprite(1920, 1080, CAMERA_CLEAR),
        "TitleCard": sprite(1200, 400, (0.1, 0.12, 0.16, 1)),
        "Stripe": MENU_SPRITES["Stripe"],
        # Named as a logo, it is drawn as the game's emblem (a gold crosshair on a badge).
        "GameLogo": sprite(256, 256, (0.98, 0.55, 0.1, 1)),
        "LoadingBar": MENU_SPRITES["LoadingBar"],
    }
    canvas = obj("Canvas", [rect(0, 0, 1, 1, False)], [
        image("TitleCard", "TitleCard", 0.15, 0.3, 0.7, 0.42),
        image("Emblem", "GameLogo", 0.46, 0.565, 0.08, 0.142),
        label("Title", "FPS MOBILE", 0.15, 0.42, 0.7, 0.14, 96),
        image("StripeTop", "Stripe", 0.15, 0.715, 0.7, 0.012),
        image("StripeBottom", "Stripe", 0.15, 0.3, 0.7, 0.012),
        label("Subtitle", "SPECIAL OPERATIONS", 0.15, 0.34, 0.7, 0.07, 36),
        label("Hint", "Loading...", 0.3, 0.13, 0.4, 0.06, 26),
        obj("LoadingBar", [rect(0.3, 0.08, 0.4, 0.03), {"type": "Image", "sprite": "LoadingBar"},
                           {"type": "Slider", "value": 0, "minValue": 0, "maxValue": 100}]),
    ])
    return {
        "scene": "Splash",
        "sprites": sprites,
        "objects": [
            # The backdrop is a world sprite fitted to the screen; it has the camera's clearing
            # colour, so the screen looks the same where sprites are not drawn.
            obj("Main Camera", [{"type": "Camera", "orthographic": True, "orthographicSize": 5,
                                 "depth": 0}],
                tag="MainCamera", position=vec(0, 1, -10)),
            obj("Background", [{"type": "SpriteRenderer", "sprite": "SplashBack"},
                               {"type": "MultiResScript"}], position=vec(0, 1, 0)),
            obj("SplashController", [{"type": "SplashController",
                                      "loadingbar": "Canvas/LoadingBar"}]),
            canvas,
        ],
    }


# --- the menu scene ----------------------------------------------------------------------------

LOADING = "Canvas/Loading"
LOADING_BAR = "Canvas/Loading/LoadingBar"
SHOWROOM_AT = (100.0, 1.0, 0.0)  # far from the menu camera's view


def weapon_model(i, name, colour):
    """A weapon built from boxes and capsules, in front of the armoury camera."""
    c = list(colour)
    dark = [v * 0.5 for v in colour]
    wood = [0.42, 0.27, 0.14]
    length = {"Revolver": 0.5, "SMG": 0.65, "Shotgun": 0.9, "Rifle": 0.95, "Sniper": 1.1,
              "MachineGun": 1.0}[name]
    parts = [
        ("Body", 0, vec(length * 0.55, 0.16, 0.1), vec(0, 0, 0), c),
        ("Barrel", 0, vec(length * 0.5, 0.06, 0.06), vec(length * 0.5, 0.04, 0), dark),
        ("Grip", 0, vec(0.09, 0.26, 0.08), vec(-length * 0.12, -0.17, 0), wood if i in (0, 2, 4)
         else dark),
    ]
    if name != "Revolver":
        parts.append(("Stock", 0, vec(length * 0.3, 0.14, 0.08), vec(-length * 0.42, -0.02, 0),
                      wood if name in ("Shotgun", "Sniper") else dark))
    if name in ("SMG", "Rifle", "MachineGun"):
        parts.append(("Magazine", 0, vec(0.08, 0.26 if name != "MachineGun" else 0.18,
                                         0.07 if name != "MachineGun" else 0.2),
                      vec(length * 0.08, -0.2, 0), dark))
    if name == "Sniper":
        parts.append(("Scope", 2, None, vec(length * 0.05, 0.15, 0), dark))
    if name == "Revolver":
        parts.append(("Cylinder", 2, None, vec(0.02, 0.02, 0), dark))
    kids = []
    for pname, shape, size, at, col in parts:
        m = {"type": "MeshShape", "shape": shape, "color": col}
        if shape == 0:
            m["size"] = size
        else:
            m["radius"] = 0.05 if pname == "Scope" else 0.07
            m["height"] = 0.4 if pname == "Scope" else 0.14
        kids.append(obj(pname, [m], position=at,
                        rotation=vec(0, 0, 90) if shape == 2 else vec(0, 0, 0)))
    # Barrel to the right, a little turned towards the camera.
    return obj(name, None, kids, active=(i == 0), position=vec(-length * 0.05, 0, 0),
               rotation=vec(0, -20, 0))


def vehicle_parts(v):
    """The car of a table row in metres, its front along +Z, centred on its body box: the body
    (returned as a MeshShape for the object itself), the cabin, windscreen, lamps and four wheel
    objects at their resting places, each with its tyre."""
    sh = VEHICLE_SHAPES[v.shape]
    length, width, height, r = sh.length, sh.width, sh.height, sh.wheel
    colour = list(v.colour)
    shade = lambda col, k: [round(x * k, 4) for x in col]
    box = lambda n, size, at, col: obj(n, [{"type": "MeshShape", "shape": 0, "color": col,
                                            "size": size}], position=at)
    cabin_z = length * sh.cabin_at
    cabin_y = height / 2 + sh.cabin_height / 2
    parts = [
        box("Cabin", vec(width * 0.82, sh.cabin_height, length * sh.cabin), vec(0, cabin_y, cabin_z),
            shade(colour, 0.55)),
        box("Windscreen", vec(width * 0.74, sh.cabin_height * 0.7, 0.05),
            vec(0, cabin_y, round(cabin_z + length * sh.cabin / 2 + 0.01, 4)), [0.55, 0.75, 0.9]),
        box("LampL", vec(0.3, 0.15, 0.05), vec(-round(width * 0.32, 4), 0, length / 2),
            [1, 0.95, 0.7]),
        box("LampR", vec(0.3, 0.15, 0.05), vec(round(width * 0.32, 4), 0, length / 2),
            [1, 0.95, 0.7]),
    ]
    wheels = []
    for n, (sx, sz) in zip(("FL", "FR", "RL", "RR"), ((-1, 1), (1, 1), (-1, -1), (1, -1))):
        tyre = obj("Tyre", [{"type": "MeshShape", "shape": 2, "color": [0.08, 0.08, 0.09],
                             "radius": r, "height": round(2 * r + 0.05, 4)}],
                   rotation=vec(0, 0, 90))
        wheels.append(obj("Wheel" + n, None, [tyre],
                          position=vec(sx * round(width / 2 - 0.05, 4), -height / 2,
                                       sz * round(length * 0.3, 4))))
    body = {"type": "MeshShape", "shape": 0, "color": colour, "size": vec(width, height, length)}
    return body, parts, wheels


def vehicle_rest_height(v):
    """How high the body's centre sits over the floor with the wheels standing on it."""
    sh = VEHICLE_SHAPES[v.shape]
    return round(sh.wheel + sh.height / 2, 4)


def vehicle_model(i, v):
    """The garage's model of a vehicle: the run's car, smaller, turned to show its side and
    front to the garage camera."""
    body, parts, wheels = vehicle_parts(v)
    s = GARAGE_SCALE
    car = obj("Car", [body], parts + wheels, position=vec(0, vehicle_rest_height(v), 0))
    return obj(v.name, None, [car], active=(i == 0), rotation=vec(0, 65, 0), scale=vec(s, s, s))


def run_car(i, v):
    """The vehicle run's car of a table row: the body is the chassis of a raycast vehicle."""
    body, parts, wheels = vehicle_parts(v)
    name = "Car%d" % (i + 1)
    path = "Vehicles/" + name
    sh = VEHICLE_SHAPES[v.shape]
    slip = round(1.0 + 0.2 * v.grip, 3)
    components = [
        body,
        {"type": "Collider", "shape": 0, "size": body["size"]},
        {"type": "RigidBody", "mass": v.mass, "drag": 0.05},
        {"type": "RaycastVehicle", "wheels": [path + "/Wheel" + n for n in ("FL", "FR", "RL", "RR")],
         "wheelRadius": sh.wheel, "suspensionRestLength": 0.3, "suspensionStiffness": 25,
         "suspensionDamping": 3, "suspensionCompression": 4, "frictionSlip": slip,
         "rollInfluence": 0.05, "maxEngineForce": v.engine,
         "maxBrakeForce": round(v.mass * 0.085), "maxSteerAngle": 32},
        # The cornering pull grows with the grip: 7 m/s2 at 5 of 10, 9.4 at 9.
        {"type": "CarDriveScript", "vehicle": path, "maxSpeed": round(v.top_speed / 3.6, 3),
         "cornering": round(4.0 + 0.6 * v.grip, 2)},
    ]
    return obj(name, components, parts + wheels, active=False, position=vec(0, 1.2, 6))


GHOST_OPACITY = 0.4


def run_ghost_car(i, v):
    """The see-through look of a car for the run's ghost: no body, nothing to hit."""
    body, parts, wheels = vehicle_parts(v)
    car = obj("Car%d" % (i + 1), [body], parts + wheels, active=False,
              position=vec(0, -50, 0))
    stack = [car]
    while stack:
        o = stack.pop()
        for c in o.get("components", []):
            if c["type"] == "MeshShape":
                c["opacity"] = GHOST_OPACITY
        stack.extend(o.get("children", []))
    return car


def run_showroom_car(i, v):
    body, parts, wheels = vehicle_parts(v)
    return obj("Car%d" % (i + 1), [body], parts + wheels, active=False,
               position=vec(0, vehicle_rest_height(v), 0))


GARAGE_AT = (200.0, 1.0, 0.0)

# The showroom cameras orbit under drags. Each circles a pivot on its starting line of sight, as
# far off as the shown item: the item stays left of the screen's middle, clear of the specs, and
# the first frame looks as before. offset: how far the item sits left of that line, depth: how
# far ahead, tilt: the camera's starting tilt (degrees, down), height: the camera above the item.
WEAPON_ORBIT = {"offset": 0.3, "depth": 2.2, "tilt": 8, "height": 0.35, "yMin": -10, "yMax": 40}
GARAGE_ORBIT = {"offset": 0.35, "depth": 3.4, "tilt": 12, "height": 1.0, "yMin": 2, "yMax": 45}
# A swipe across a 16:9 screen's width turns the camera about 140 degrees, one up its height 30.
ORBIT_SPEEDS = {"xSpeed": 400, "ySpeed": 150, "lerpSpeed": 6}
TURNTABLE_SPEED = 12  # degrees a second: the shown item turns slowly under the camera
# The menu's world settles with a short jolt as the menu opens.
MENU_SHAKE = {"type": "CameraShake", "power": 0.04, "duration": 0.35, "slowDownAmount": 1,
              "shouldShake": True}


def orbit_line(o):
    """The pivot on the camera's starting line of sight (item-local) and its distance."""
    t = math.radians(o["tilt"])
    return o["height"] - o["depth"] * math.tan(t), o["depth"] / math.cos(t)


def orbit(target, o):
    return dict({"type": "MouseOrbitScript", "target": target, "distance": orbit_line(o)[1],
                 "yMinLimit": o["yMin"], "yMaxLimit": o["yMax"]}, **ORBIT_SPEEDS)


def pivot(o):
    return obj("Pivot", position=vec(o["offset"], orbit_line(o)[0], 0))


def turntable():
    return {"type": "RotateCamera", "speed": TURNTABLE_SPEED}


def menu_world():
    x, y, z = SHOWROOM_AT
    gx, gy, gz = GARAGE_AT
    garage = obj("Garage", None, [
        obj("Floor", [{"type": "MeshShape", "shape": 0, "size": vec(3, 0.06, 2),
                       "color": vec(0.15, 0.16, 0.2)}], position=vec(0, -0.03, 0)),
        obj("Vehicles", [turntable()],
            [vehicle_model(i, v) for i, v in enumerate(VEHICLES)]),
        pivot(GARAGE_ORBIT),
    ], position=vec(gx - GARAGE_ORBIT["offset"], gy - 1.0, gz + 3.4))
    crates = [obj("Crate%d" % n, [{"type": "MeshShape", "shape": 0, "size": vec(s, s, s),
                                   "color": vec(0.4, 0.32, 0.2)}], position=vec(px, s / 2, pz))
              for n, (px, pz, s) in enumerate([(-3, 6, 1.2), (-1.8, 6.5, 0.9), (3.2, 7, 1.5),
                                                (2, 5.5, 0.8)])]
    ground = obj("Ground", [{"type": "MeshShape", "shape": 0, "size": vec(40, 0.1, 40),
                             "color": vec(0.18, 0.2, 0.16)}], position=vec(0, -0.05, 10))
    showroom = obj("Showroom", None, [
        obj("Plinth", [{"type": "MeshShape", "shape": 0, "size": vec(1.8, 0.08, 0.7),
                        "color": vec(0.15, 0.16, 0.2)}], position=vec(0, -0.42, 0)),
        obj("Weapons", [turntable()],
            [weapon_model(i, w[0], w[5]) for i, w in enumerate(WEAPONS)]),
        pivot(WEAPON_ORBIT),
    ], position=vec(x - WEAPON_ORBIT["offset"], y, z + 2.2))
    return [
        obj("MenuCamera", [{"type": "Camera", "fieldOfView": 60, "depth": 0}, MENU_SHAKE],
            tag="MainCamera", position=vec(0, 1.6, 0)),
        obj("WeaponCamera", [{"type": "Camera", "fieldOfView": 40, "depth": 1},
                             orbit("Showroom/Pivot", WEAPON_ORBIT)],
            active=False, position=vec(x, y + 0.35, z), rotation=vec(WEAPON_ORBIT["tilt"], 0, 0)),
        obj("GarageCamera", [{"type": "Camera", "fieldOfView": 40, "depth": 2},
                             orbit("Garage/Pivot", GARAGE_ORBIT)],
            active=False, position=vec(gx, gy, gz), rotation=vec(GARAGE_ORBIT["tilt"], 0, 0)),
        ground, obj("Crates", None, crates), showroom, garage,
    ]


def main_menu_panel():
    mm = "MMenuScript"
    s = "MainMenuScript"
    side = 0.07
    return obj("MainMenuPanel", [rect(0, 0, 1, 1, False)], [
        backdrop(),
        image("Stripe", "Stripe", 0.3, 0.66, 0.4, 0.01),
        label("Title", "FPS MOBILE", 0.2, 0.7, 0.6, 0.16, 88),
        label("Subtitle", "SPECIAL OPERATIONS", 0.2, 0.6, 0.6, 0.06, 30),
        button("PlayButton", "Primary", 0.36, 0.36, 0.28, 0.17, [call(mm, s, "PlayButton")],
               "PLAY", 56, children=[image("Icon", "icon.play", 0.375, 0.395, 0.055, 0.1)]),
        icon_button("TutorialButton", "tutorial", 0.235, 0.12, side,
                    [call(mm, s, "TutorialButton")], "Tutorial"),
        icon_button("GarageButton", "garage", 0.345, 0.12, side, [call(mm, s, "GarageButton")],
                    "Garage"),
        icon_button("SettingsButton", "settings", 0.455, 0.12, side,
                    [call(mm, s, "SettingsButton")], "Settings"),
        icon_button("RateUsButton", "rate", 0.565, 0.12, side, [call(mm, s, "RateUsButton")],
                    "Rate us"),
        icon_button("MoreAppsButton", "more", 0.675, 0.12, side, [call(mm, s, "MoreAppsButton")],
                    "More games"),
    ])


def settings_dialog():
    mm, s = "MMenuScript", "MainMenuScript"
    return dialog("SettingsDialogue", "SETTINGS", "", [
        icon_button("MusicBtn", "music_on", 0.33, 0.42, 0.08, [call(mm, s, "MusicController")],
                    "Music"),
        icon_button("SoundEffectsBtn", "sfx_on", 0.46, 0.42, 0.08,
                    [call(mm, s, "SoundEffectsController")], "Effects"),
        icon_button("MoreSettingsBtn", "settings", 0.59, 0.42, 0.08,
                    [call(SETTINGS_SCRIPT, "SettingsScreen", "OpenButton")], "More"),
        icon_button("CloseButton", "close", 0.66, 0.6, ICON_TAP,
                    [call(mm, s, "SettingsCloseButton")]),
    ])


# --- the settings screen: one row per setting, each with its arrows --------------------------
SETTINGS_SCRIPT = "SettingsScreenScript"
SETTINGS_PANEL = "Canvas/SettingsPanel"
# (store key, caption), in the order of SettingsScreen's rows.
SETTINGS_ROWS = [
    ("LookSensitivity", "Look sensitivity"), ("InvertLook", "Invert look"),
    ("ControlSize", "Control size"), ("ControlOpacity", "Control opacity"),
    ("LeftHanded", "Left-handed"), ("ReduceMotion", "Reduce motion"),
    ("FrameCap", "Frame rate"), ("RenderScale", "Render scale"), ("RunGhostOff", "Run ghost"),
]
SETTINGS_PER_COLUMN = 5
# The second page: aiming and feel, with arrows a thumb's width (0.11 of the height is 79 px of a
# 720-high window, 48 dp on a 6.5-inch phone).
AIM_ROWS = [
    ("Vibration", "Vibration"), ("Gyro", "Gyro aiming"),
    ("GyroSensitivityX", "Gyro turn"), ("GyroSensitivityY", "Gyro tilt"),
    ("GyroInvert", "Invert gyro"), ("AimAssist", "Aim assist"), ("SimpleFire", "Simple firing"),
]
# The rows always shown stand in the first column and the gyroscope's (hidden on a device without
# one) in the second, so that hiding them leaves no hole between the others.
AIM_SLOTS = {"Vibration": (0, 0), "AimAssist": (0, 1), "SimpleFire": (0, 2), "Gyro": (1, 0),
             "GyroSensitivityX": (1, 1), "GyroSensitivityY": (1, 2), "GyroInvert": (1, 3)}


def settings_row(i, key, caption):
    x, y = 0.05 + (i // SETTINGS_PER_COLUMN) * 0.47, 0.7 - (i % SETTINGS_PER_COLUMN) * 0.12
    step = call(SETTINGS_SCRIPT, "SettingsScreen", "Step", key + " -")
    more = call(SETTINGS_SCRIPT, "SettingsScreen", "Step", key + " +")
    return obj(key, None, [
        label("Caption", caption, x, y, 0.17, 0.1, 25),
        button("Less", "Secondary", x + 0.18, y - 0.01, ICON_TAP, TAP, [step], "<", 36),
        label("Value", "", x + 0.255, y, 0.11, 0.1, 28),
        button("More", "Secondary", x + 0.37, y - 0.01, ICON_TAP, TAP, [more], ">", 36),
    ])


def aim_row(key, caption):
    column, row = AIM_SLOTS[key]
    x, y = 0.05 + column * 0.47, 0.68 - row * 0.14
    step = call(SETTINGS_SCRIPT, "SettingsScreen", "Step", key + " -")
    more = call(SETTINGS_SCRIPT, "SettingsScreen", "Step", key + " +")
    return obj(key, None, [
        label("Caption", caption, x, y, 0.17, 0.12, 25),
        button("Less", "Secondary", x + 0.175, y, ICON_TAP, TAP, [step], "<", 40),
        label("Value", "", x + 0.24, y, 0.125, 0.12, 26),
        button("More", "Secondary", x + 0.365, y, ICON_TAP, TAP, [more], ">", 40),
    ])


def settings_panel():
    sc, s = SETTINGS_SCRIPT, "SettingsScreen"
    rows = [settings_row(i, k, c) for i, (k, c) in enumerate(SETTINGS_ROWS)]
    aim_rows = [aim_row(k, c) for k, c in AIM_ROWS]
    # Opaque: the handles stand alone, as the controls over a mission would.
    layout = obj("LayoutPanel", [rect(0, 0, 1, 1, False),
                                 {"type": "Image", "sprite": "LoadingBack"}], [
        label("Hint", "Drag the controls to where your thumbs want them", 0.05, 0.86, 0.62, 0.07,
              26),
        button("ResetLayoutButton", "Danger", 0.05, 0.72, 0.13, TAP,
               [call(sc, s, "ResetLayoutButton")], "RESET", 28),
        button("LayoutDoneButton", "Confirm", 0.2, 0.72, 0.13, TAP,
               [call(sc, s, "LayoutDoneButton")], "DONE", 28),
    ], active=False)
    return obj("SettingsPanel", [rect(0, 0, 1, 1, False)],
               [backdrop(sprite_name="LoadingBack")] + top_bar("SETTINGS", sc, s, "BackButton") + [
                   obj("Rows", None, rows),
                   obj("AimRows", None, aim_rows, active=False),
                   button("PageButton", "Secondary", 0.68, 0.05, 0.27, TAP,
                          [call(sc, s, "PageButton")], "AIM & FEEL", 30),
                   button("LayoutButton", "Primary", 0.36, 0.05, 0.28, TAP,
                          [call(sc, s, "LayoutButton")], "CONTROLS LAYOUT", 30),
                   layout,
               ], active=False)


def settings_script_object():
    return obj(SETTINGS_SCRIPT, [{
        "type": "SettingsScreen", "settingsPanel": SETTINGS_PANEL,
        "settingsDialogue": "Canvas/SettingsDialogue",
        "layoutPanel": SETTINGS_PANEL + "/LayoutPanel",
        "valueTexts": [SETTINGS_PANEL + "/Rows/%s/Value" % k for k, _ in SETTINGS_ROWS] +
                      [SETTINGS_PANEL + "/AimRows/%s/Value" % k for k, _ in AIM_ROWS],
        "generalRows": SETTINGS_PANEL + "/Rows", "aimRows": SETTINGS_PANEL + "/AimRows",
        "pageCaption": SETTINGS_PANEL + "/PageButton/Text",
    }])


def exit_dialog():
    mm, s = "MMenuScript", "MainMenuScript"
    return dialog("ExitDialogue", "EXIT", "Do you want to leave the game?", [
        button("YesButton", "Danger", 0.31, 0.34, 0.17, TAP, [call(mm, s, "YesButton")], "YES"),
        button("NoButton", "Confirm", 0.52, 0.34, 0.17, TAP, [call(mm, s, "NoButton")], "NO"),
    ])


def specs_display(name, lines, active):
    kids = [image("Back", "SpecsBack", 0.68, 0.3, 0.28, 0.45)]
    for n, (what, text) in enumerate(lines):
        kids.append(label(what, text, 0.69, 0.6 - n * 0.11, 0.26, 0.08, 30))
    return obj(name + "Specs", [rect(0.68, 0.3, 0.28, 0.45)], kids, active=active)


def showroom_panel(panel, title, script_obj, script, items, specs, price_label):
    """The armoury's and the garage's screen: one layout, each with its own names."""
    names = [obj(n + "Name", [rect(0.1, 0.72, 0.5, 0.1), {"type": "Label", "text": n.upper(),
                                                          "fontSize": 52}], active=(i == 0))
             for i, n in enumerate(items)]
    so, s = script_obj, script
    # Drags over the shown item turn the camera; first in the panel, so drawn under the buttons.
    drag_area = obj("DragArea", [rect(0.1, 0.19, 0.48, 0.51), {"type": "EventTrigger"}])
    return obj(panel, [rect(0, 0, 1, 1, False)], [drag_area] + top_bar(
        title, so, s, "BackButtonFun", cash=True) + [
        obj("Names", None, names),
        obj("Specs", None, [specs_display(n, specs[i], i == 0) for i, n in enumerate(items)]),
        icon_button("LeftButton", "arrow_left", 0.03, 0.45, 0.07, [call(so, s, "LeftFun")]),
        icon_button("RightButton", "arrow_right", 0.58, 0.45, 0.07, [call(so, s, "RightFun")]),
        image("LockedImage", "icon.lock", 0.3, 0.6, 0.05, 0.089),
        obj(price_label, [rect(0.1, 0.06, 0.14, 0.09), {"type": "Label", "text": "0$",
                                                        "fontSize": 40}],
            [image("PriceIcon", "icon.cash", 0.06, 0.075, 0.035, 0.062)]),
        obj("OwnedTag", [rect(0.06, 0.06, 0.2, 0.09)], [
            image("Icon", "icon.check", 0.06, 0.075, 0.035, 0.062),
            label("Text", "OWNED", 0.1, 0.06, 0.16, 0.09, 36)], active=False),
        button("BuyBtn", "Confirm", 0.42, 0.05, 0.18, 0.11, [call(so, s, "showDialogs")], "BUY",
               children=[image("Icon", "icon.cart", 0.43, 0.07, 0.035, 0.062)]),
        button("NextButton", "Primary", 0.72, 0.05, 0.24, 0.13, [call(so, s, "NextBtnFun")],
               "SELECT", 38, children=[image("Icon", "icon.next", 0.728, 0.08, 0.04, 0.071)]),
    ], active=False)


def weapon_selection_panel():
    specs = [[("Damage", "Damage  %d" % w[1]), ("Rate", "Rate  %g / s" % w[2]),
              ("Magazine", "Magazine  %d" % w[3])] for w in WEAPONS]
    return showroom_panel("WeaponSelectionPanel", "ARMOURY", "WeaponSelectionScript",
                          "WeaponSelection", [w[0] for w in WEAPONS], specs, "WeaponPriceTxt")


def vehicle_selection_panel():
    specs = [[("Speed", "Top speed  %d km/h" % v.top_speed),
              ("Acceleration", "0-100  %g s" % v.zero_to_100), ("Grip", "Grip  %d / 10" % v.grip)]
             for v in VEHICLES]
    return showroom_panel("VehicleSelectionPanel", "GARAGE", "VehicleSelectionScript",
                          "VehicleSelection", [v.name for v in VEHICLES], specs, "VehiclePriceTxt")


def showroom_dialogs(prefix, script_obj, script, thing, first_child):
    so, s = script_obj, script
    glow = [image("Glow", "Stripe", 0.27, 0.715, 0.46, 0.01, active=False)] if first_child else []
    unlock = dialog(prefix + "UnlockDialog", "UNLOCK " + thing.upper(),
                    "Buy this %s with your cash?" % thing, [
                        button("YesButton", "Confirm", 0.31, 0.34, 0.17, TAP,
                               [call(so, s, "UnlockYesFun")], "BUY"),
                        button("NoButton", "Danger", 0.52, 0.34, 0.17, TAP,
                               [call(so, s, "UnlockNoBtn")], "NO"),
                    ], children_first=glow)
    cash = dialog(prefix + "InsuficientCash", "NOT ENOUGH CASH",
                  "Win missions to earn more cash.", [
                      button("OkButton", "Primary", 0.415, 0.34, 0.17, TAP,
                             [call(so, s, "CashOKBtnFun")], "OK")])
    return [unlock, cash]


def armoury_dialogs():
    return showroom_dialogs("", "WeaponSelectionScript", "WeaponSelection", "weapon", True)


def garage_dialogs():
    return showroom_dialogs("Garage", "VehicleSelectionScript", "VehicleSelection", "vehicle",
                            False)


def mode_selection_panel():
    ms, s = "ModeSelectionScript", "ModeSelectionScript"
    cards = []
    for m, (title, blurb) in enumerate(MODES):
        x = 0.08 + m * 0.295
        cards.append(button("Mode%dButton" % (m + 1), "Mode%d" % (m + 1), x, 0.18, 0.255, 0.58,
                            [call(ms, s, "Mode%dButton" % (m + 1))], children=[
                                label("Title", title, x, 0.52, 0.255, 0.1, 44),
                                label("Blurb", blurb, x, 0.42, 0.255, 0.07, 24),
                                label("Levels", "20 missions", x, 0.24, 0.255, 0.06, 26),
                            ]))
    return obj("ModeSelectionPanel", [rect(0, 0, 1, 1, False)],
               [backdrop()] + top_bar("SELECT MODE", ms, s, "BackButtonFun") + cards,
               active=False)


def level_selection_panel(m):
    n = m + 1
    ls, s = "LevelSelectionScript%d" % n, "LevelSelection%d" % n
    buttons = []
    for i in range(LEVELS):
        col, row = i % 5, i // 5
        x, y = 0.2 + col * 0.125, 0.6 - row * 0.165
        w, h = 0.1, 0.14
        buttons.append(button("Level%d" % (i + 1), "LevelOpen", x, y, w, h,
                              [call(ls, s, "LoadLevel", str(i + 1))], children=[
                                  image("Lock", "LockShade", x, y, w, h, children=[
                                      image("Icon", "icon.lock", x + 0.065, y + 0.085, 0.03,
                                            0.053)]),
                                  label("Number", str(i + 1), x, y + 0.02, w, h - 0.02, 40),
                              ]))
    title = MODES[m][0]
    return obj("LevelSelectionPanel%d" % n, [rect(0, 0, 1, 1, False)],
               [backdrop()] + top_bar(title, ls, s, "BackButton") +
               [label("Hint", "Select a level", 0.3, 0.79, 0.4, 0.06, 28),
                obj("Levels", None, buttons)], active=False)


def run_level_panel():
    ls, s = "RunLevelSelectionScript", "RunLevelSelection"
    buttons = []
    for i in range(RUN_COURSES):
        x, y, w, h = 0.09 + i * 0.21, 0.3, 0.19, 0.38
        buttons.append(button("Course%d" % (i + 1), "LevelOpen", x, y, w, h,
                              [call(ls, s, "LoadLevel", str(i + 1))], children=[
                                  image("Lock", "LockShade", x, y, w, h),
                                  label("Number", str(i + 1), x, y + 0.12, w, 0.2, 72),
                                  label("Caption", "Course %d" % (i + 1), x, y + 0.03, w, 0.08,
                                        28),
                              ]))
    return obj("RunLevelSelectionPanel", [rect(0, 0, 1, 1, False)],
               [backdrop()] + top_bar("TIME TRIAL", ls, s, "BackButton") +
               [label("Hint", "Beat the clock on a course", 0.25, 0.79, 0.5, 0.06, 28),
                obj("Courses", None, buttons)], active=False)


def lock_dialog(m):
    n = m + 1 if m != "Run" else "Run"
    ls, s = ("LevelSelectionScript%d" % n, "LevelSelection%d" % n) if m != "Run" else \
        ("RunLevelSelectionScript", "RunLevelSelection")
    return dialog("LockDialog%s" % n, "LEVEL LOCKED", "Complete the levels before it first.", [
        button("OkButton", "Primary", 0.415, 0.34, 0.17, TAP, [call(ls, s, "OkButtonClick")],
               "OK")])


def garage_loading():
    return obj("GarageLoading", [rect(0, 0, 1, 1, False),
                                 {"type": "Image", "sprite": "LoadingBack"}], [
        label("Text", "LOADING...", 0.3, 0.45, 0.4, 0.1, 44),
        obj("GarageBar", [rect(0.2, 0.3, 0.6, 0.05), {"type": "Image", "sprite": "LoadingBar"},
                          {"type": "Slider", "value": 0, "minValue": 0, "maxValue": 100}]),
    ], active=False)


def loading_overlay():
    return obj("Loading", [rect(0, 0, 1, 1, False), {"type": "Image", "sprite": "LoadingBack"}], [
        label("Text", "LOADING...", 0.3, 0.45, 0.4, 0.1, 44),
        obj("LoadingBar", [rect(0.2, 0.3, 0.6, 0.05), {"type": "Image", "sprite": "LoadingBar"},
                           {"type": "Slider", "value": 0, "minValue": 0, "maxValue": 100}]),
    ], active=False)


def script_objects():
    panels = {
        "main": "Canvas/MainMenuPanel", "weapons": "Canvas/WeaponSelectionPanel",
        "modes": "Canvas/ModeSelectionPanel",
    }
    main = {
        "type": "MainMenuScript", "MainMenuPanel": panels["main"],
        "WeaponSelectionPanel": panels["weapons"], "MMenuScript": "MMenuScript",
        "WeaponSelectionScript": "WeaponSelectionScript", "Loading": LOADING,
        "loadingbar": LOADING_BAR, "ExitDialogue": "Canvas/ExitDialogue",
        "backgroundMusic": "BackgroundMusic", "soundEffects": "SoundEffects",
        "settingsDialogue": "Canvas/SettingsDialogue", "settingsPanel": SETTINGS_PANEL,
        "musicBtn": "Canvas/SettingsDialogue/MusicBtn",
        "soundEffectsBtn": "Canvas/SettingsDialogue/SoundEffectsBtn",
        "musicSprites": ["icon.music_on", "icon.music_off"],
        "soundEffectsSprites": ["icon.sfx_on", "icon.sfx_off"],
        "VehicleSelectionPanel": "Canvas/VehicleSelectionPanel",
        "VehicleSelectionScript": "VehicleSelectionScript",
    }
    wp = "Canvas/WeaponSelectionPanel"
    weapons = {
        "type": "WeaponSelection",
        "WeaponList": ["Showroom/Weapons/" + w[0] for w in WEAPONS],
        "Weapons": [wp + "/Names/" + w[0] + "Name" for w in WEAPONS],
        "Weapon_Specs": [wp + "/Specs/" + w[0] + "Specs" for w in WEAPONS],
        "Weaponprice": [w[4] for w in WEAPONS],
        "totalEarningTxt": wp + "/TotalEarningTxt", "Weaponpricetxt": wp + "/WeaponPriceTxt",
        "lockedImage": wp + "/LockedImage", "buyBtn": wp + "/BuyBtn",
        "ownedTag": wp + "/OwnedTag", "unlockText": "Canvas/UnlockDialog/Body",
        "leftButton": wp + "/LeftButton", "rightButton": wp + "/RightButton",
        "unlockDialog": "Canvas/UnlockDialog", "insuficientCash": "Canvas/InsuficientCash",
        "weaponSelectionPanel": wp, "WeaponSelectionScript": "WeaponSelectionScript",
        "mainMenuPanel": panels["main"], "mainMenuScript": "MMenuScript",
        "levelSelectionPanel": panels["modes"], "levelSelectionScript": "ModeSelectionScript",
        "loading": LOADING, "wCam": "WeaponCamera", "mCam": "MenuCamera",
    }
    for k in range(1, 6):
        weapons["Weapon%dPrice" % (k + 1)] = WEAPONS[k][4]
    modes = {
        "type": "ModeSelectionScript", "modeSelectionScript": "ModeSelectionScript",
        "modeSelectionPanel": panels["modes"], "weaponSelectionScript": "WeaponSelectionScript",
        "weaponSelectionPanel": panels["weapons"], "loading": LOADING, "wCam": "WeaponCamera",
        "mCam": "MenuCamera", "backButton": panels["modes"] + "/BackButton",
    }
    for n in (1, 2, 3):
        modes["mode%dLevelsPanel" % n] = "Canvas/LevelSelectionPanel%d" % n
        modes["mode%dScript" % n] = "LevelSelectionScript%d" % n
    vp = "Canvas/VehicleSelectionPanel"
    vehicles = {
        "type": "VehicleSelection", "activeObjectIdx": 0,
        "vehicleList": ["Garage/Vehicles/" + v.name for v in VEHICLES],
        "vehicles": [vp + "/Names/" + v.name + "Name" for v in VEHICLES],
        "Car_Specs": [vp + "/Specs/" + v.name + "Specs" for v in VEHICLES],
        "vehicleprice": [v.price for v in VEHICLES],
        "totalEarningTxt": vp + "/TotalEarningTxt", "vehiclepricetxt": vp + "/VehiclePriceTxt",
        "lockedImage": vp + "/LockedImage", "buyBtn": vp + "/BuyBtn",
        "ownedTag": vp + "/OwnedTag", "unlockText": "Canvas/GarageUnlockDialog/Body",
        "leftButton": vp + "/LeftButton", "rightButton": vp + "/RightButton",
        "unlockDialog": "Canvas/GarageUnlockDialog",
        "insuficientCash": "Canvas/GarageInsuficientCash",
        "vehcicleselectionPanel": vp, "vehicleSelectionScript": "VehicleSelectionScript",
        "mainMenuPanel": panels["main"], "mainMenuScript": "MMenuScript",
        "LevelSelectionPanel": "Canvas/RunLevelSelectionPanel",
        "LevelSelectionScript": "RunLevelSelectionScript",
        "loading": "Canvas/GarageLoading", "loadingbar": "Canvas/GarageLoading/GarageBar",
        "check": False, "vcam": "GarageCamera", "mcam": "MenuCamera",
        "click": "click", "SettingsClick": "settings_click",
    }
    for k in range(1, 6):
        vehicles["Vehicle%dPrice" % (k + 1)] = VEHICLES[k].price
    rp = "Canvas/RunLevelSelectionPanel"
    run = {
        "type": "RunLevelSelection",
        "levelButton": [rp + "/Courses/Course%d" % (i + 1) for i in range(RUN_COURSES)],
        "backButton": rp + "/BackButton", "loading": LOADING, "loadingbar": LOADING_BAR,
        "lockDialog": "Canvas/LockDialogRun", "lockDialogOkButton": "Canvas/LockDialogRun/OkButton",
        "levelSelectionPanelRun": rp, "levelSelectionScriptRun": "RunLevelSelectionScript",
        "vehicleSelectionPanel": vp, "vehicleSelectionScript": "VehicleSelectionScript",
    }
    objects = [
        obj("MMenuScript", [main]),
        obj("WeaponSelectionScript", [weapons], active=False),
        obj("VehicleSelectionScript", [{"type": "AudioSource", "playOnAwake": False}, vehicles],
            active=False),
        obj("RunLevelSelectionScript", [run], active=False),
        obj("ModeSelectionScript", [modes], active=False),
        settings_script_object(),
    ]
    for n in (1, 2, 3):
        p = "Canvas/LevelSelectionPanel%d" % n
        back = ("weaponSelection", panels["weapons"], "WeaponSelectionScript") if n == 1 else \
            ("modeSelection", panels["modes"], "ModeSelectionScript")
        level = {
            "type": "LevelSelection%d" % n,
            "levelButton": [p + "/Levels/Level%d" % (i + 1) for i in range(LEVELS)],
            "backButton": p + "/BackButton", "loading": LOADING, "loadingbar": LOADING_BAR,
            "lockDialog": "Canvas/LockDialog%d" % n,
            "lockDialogOkButton": "Canvas/LockDialog%d/OkButton" % n,
            "levelSelectionPanel%d" % n: p, "levelSelectionScript%d" % n:
                "LevelSelectionScript%d" % n,
            back[0] + "Panel": back[1], back[0] + "Script": back[2],
        }
        objects.append(obj("LevelSelectionScript%d" % n, [level], active=False))
    return objects


def menu_scene():
    canvas = obj("Canvas", [rect(0, 0, 1, 1, False)], [
        main_menu_panel(), weapon_selection_panel(), vehicle_selection_panel(),
        mode_selection_panel(),
        level_selection_panel(0), level_selection_panel(1), level_selection_panel(2),
        run_level_panel(),
        settings_dialog(), settings_panel(), exit_dialog(), *armoury_dialogs(), *garage_dialogs(),
        lock_dialog(0), lock_dialog(1), lock_dialog(2), lock_dialog("Run"),
        garage_loading(), loading_overlay(),
    ])
    for d in canvas["children"]:
        if d["name"] in ("SettingsDialogue", "ExitDialogue"):
            d["active"] = False
    sounds = obj("SoundEffects", None, [obj("AudioManager", [
        {"type": "AudioSource", "playOnAwake": False},
        {"type": "AudioScript", "headShotSound": "headshot", "clickSound": "click",
         "healPlayerSound": "heal", "pickupHealthSound": "pickup",
         "SettingsClick": "settings_click", "levelCompleteClip": "level_complete",
         "LevelFailedClip": "level_failed"}])])
    music = obj("BackgroundMusic", [{"type": "AudioSource", "clip": "menu_music", "volume": 0.6,
                                     "loop": True, "playOnAwake": True}])
    return {
        "scene": "MainMenu",
        "sprites": MENU_SPRITES,
        "objects": menu_world() + [music, sounds] + script_objects() + [canvas],
    }


# --- the vehicle run's scenes: their cars come from the vehicle table ---------------------------
# The rest of those scenes is edited by hand; the script rewrites only the cars, in the files' own
# layout (one space an indent, lists of plain values on one line).
RUN_SCENES = {"game_play_run.json": [("Vehicles", run_car), ("Ghosts", run_ghost_car)],
              "game_over_run.json": [("Showroom", run_showroom_car)],
              "main_menu_run.json": [("Showroom", run_showroom_car)]}


def render_run(v, ind=0):
    pad = " " * ind
    if isinstance(v, dict) and v:
        items = [pad + " " + json.dumps(k) + ": " + render_run(x, ind + 1) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(v, list) and any(isinstance(x, (dict, list)) for x in v):
        return "[\n" + ",\n".join(pad + " " + render_run(x, ind + 1) for x in v) + "\n" + pad + "]"
    if isinstance(v, list):
        return "[" + ", ".join(json.dumps(x) for x in v) + "]"
    return json.dumps(v)


def run_scene(name):
    scene = json.loads((SCENES / name).read_text())
    for group, make in RUN_SCENES[name]:
        holders = [o for o in scene["objects"] if o["name"] == group]
        if len(holders) != 1:
            raise SystemExit("%s: no single top-level %s to put the vehicles in" % (name, group))
        holders[0]["children"] = [make(i, v) for i, v in enumerate(VEHICLES)]
    # The run's menu names the chosen car as the garage does.
    for o in scene["objects"]:
        for c in o.get("components", []):
            if c["type"] == "RunMenuScript":
                c["vehicleNames"] = [v.name for v in VEHICLES]
    return render_run(scene) + "\n"


def render(scene):
    return json.dumps(scene, indent=2) + "\n"


def main(argv):
    outputs = {"splash.json": render(splash_scene()), "main_menu.json": render(menu_scene())}
    outputs.update({name: run_scene(name) for name in RUN_SCENES})
    check = "--check" in argv
    stale = []
    for name, text in outputs.items():
        path = SCENES / name
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(name)
        else:
            path.write_text(text)
    if stale:
        print("scenes out of date with scripts/make_menu_scenes.py: " + ", ".join(stale) +
              " (run the script and commit the result)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
