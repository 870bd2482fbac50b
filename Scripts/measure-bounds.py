"""Runs folders of real eyes through every road of a host, on a build whose bounds are lifted, and prints for each bound
the most that any image needed, per road and per size, with the image. Scripts/measure-bounds builds the library."""
import argparse
import ctypes as C
import multiprocessing
from pathlib import Path

import numpy as np
import PIL.Image

# In the order of Bounds::EBound, with the size that each is noted in.
BOUNDS = [
    ("arcs of an edge image", "working"),
    ("merged points of a search", "working"),
    ("disc pixels of a search", "working"),
    ("rank of a stage's last iris search", "picture"),
    ("refinements of a stage", "picture"),
    ("iris searches of a stage", "picture"),
    ("iris searches of a request", "picture"),
    ("starting reflections", "picture"),
    ("pixels of a working image", "working"),
]
PIXEL_BOUNDS = (1, 2)
FIELDS_PER_NEED = 5


class Image(C.Structure):
    _fields_ = [(name, C.c_int32) for name in ("captureDevice", "imageType", "width", "height")] + [("data", C.c_void_p)]


class Template(C.Structure):
    _fields_ = [("data", C.c_void_p)]


class SegResult(C.Structure):
    _fields_ = [("found", C.c_uint8)] + [(f"circle{i}", C.c_int32) for i in range(6)] + [
        ("irisAreaPercentage", C.c_double)]


def image_record(pixels, device=0, image_type=0):
    return Image(device, image_type, pixels.shape[1], pixels.shape[0], pixels.ctypes.data)


class Library:
    def __init__(self, path):
        self.c = C.CDLL(str(Path(path).resolve()))
        self.needs = np.zeros((256, FIELDS_PER_NEED))

    def template(self, pixels, device=0, image_type=0):
        """A match template of 13 rotations, as hosts ask for it most."""
        template = np.zeros(4 + 575 * 13, np.uint8)
        template[:2] = 0x92, 1
        return self.c.VEL_GetTemplateSegResult(C.byref(Template(template.ctypes.data)), C.byref(SegResult()),
                                               C.byref(image_record(pixels, device, image_type)))

    def iris_image(self, pixels, kind):
        buffer = np.zeros_like(pixels)
        out = image_record(buffer)
        code = self.c.VEL_CreateIrisImage(C.byref(out), C.byref(SegResult()), kind, C.byref(image_record(pixels)))
        return code, buffer.ravel()[:out.width * out.height].reshape(out.height, out.width).copy()

    def take_needs(self):
        count = self.c.VEL_TakeBoundNeeds(C.c_void_p(self.needs.ctypes.data), len(self.needs))
        if count > len(self.needs):
            raise RuntimeError(f"{count} needs, more than a request was thought to note")
        return [(int(b), int(w), int(h), limit, amount) for b, w, h, limit, amount in self.needs[:count]]


def plain(library, pixels):
    return library.template(pixels)


def enlarged(library, pixels):
    return library.template(np.array(PIL.Image.fromarray(pixels).resize((1000, 750), PIL.Image.BICUBIC)))


def with_reflection(library, pixels):
    """The KV3T camera's highlight, painted on the darkest place near the middle; 640 by 480 alone."""
    if pixels.shape != (480, 640):
        return None
    blocks = pixels[120:360, 160:480].reshape(12, 20, 16, 20).sum(axis=(1, 3), dtype=int)
    squares = blocks[:-1, :-1] + blocks[1:, :-1] + blocks[:-1, 1:] + blocks[1:, 1:]
    row, column = np.unravel_index(squares.argmin(), squares.shape)
    y, x = np.ogrid[:480, :640]
    pixels[(x - 180 - 20 * column) ** 2 + (y - 140 - 20 * row) ** 2 <= 49] = 255
    return library.template(pixels, device=1)


def iso_image(kind):
    """The ISO image's own request is that of the plain road, and is not counted here."""
    def road(library, pixels):
        code, iso = library.iris_image(pixels, kind)
        library.take_needs()
        return library.template(iso, image_type=2 + kind) if code == 0 else None
    return road


ROADS = {"plain": plain, "large": enlarged, "kv3t": with_reflection, "kind3": iso_image(0), "kind7": iso_image(1)}


def measure(task):
    """The most that each bound needed on one road of one folder: {(bound, width, height): (amount, limit, image)}."""
    library_path, folder, road = task
    library, most = Library(library_path), {}
    library.take_needs()
    for path in sorted(Path(folder).glob("*/*")):
        if ROADS[road](library, np.array(PIL.Image.open(path).convert("L"))) is None:
            continue
        for bound, width, height, limit, amount in library.take_needs():
            key = bound, width, height
            if key not in most or amount > most[key][0]:
                most[key] = amount, limit, f"{path.parent.name}/{path.name}"
    return f"{Path(folder).name}-{road}", most


def size_class(bound, width, height):
    """Working images of one stage differ by a few rows with the shape of the picture: they are taken together by
    their longer side, to two digits. Counts of candidates grow with no size, and are taken over all sizes."""
    if BOUNDS[bound][1] == "picture":
        return 0
    side = max(width, height)
    return round(side, 1 - len(str(side)))


def print_table(results):
    """For each bound, road and size, the image that needs the most of it against its bound."""
    rows = {}
    for road, most in results:
        for (bound, width, height), (amount, limit, image) in most.items():
            key = bound, road, size_class(bound, width, height)
            share = amount / limit
            if key not in rows or share > rows[key][0]:
                rows[key] = share, width, height, amount, limit, image
    print("| Bound | Road | Size | Most needed | Per pixel | Image | Bound now | Bound over need |")
    print("|---|---|---|---|---|---|---|---|")
    for (bound, road, _), (share, width, height, amount, limit, image) in sorted(rows.items()):
        name, size_kind = BOUNDS[bound]
        per_pixel = f"{amount / (width * height):.3f}" if bound in PIXEL_BOUNDS else ""
        ratio = f"{1 / share:.1f}" if share > 0 else "-"
        print(f"| {name} | {road} | {size_kind} {width}x{height} | {amount:,.0f} | {per_pixel} | {image} | "
              f"{limit:,.0f} | {ratio} |")


parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("library", help="libvelnor.so built with VELNOR_MEASURE_BOUNDS")
parser.add_argument("folders", nargs="+", help="folders of real eyes laid out as <eye>/<image>")
parser.add_argument("--roads", default=",".join(ROADS), help=f"some of {','.join(ROADS)}, all by default")
parser.add_argument("--jobs", type=int, default=4, help="roads measured at once")
args = parser.parse_args()

tasks = [(args.library, folder, road) for folder in args.folders for road in args.roads.split(",")]
with multiprocessing.Pool(args.jobs) as pool:
    results = pool.map(measure, tasks)
print_table(results)
