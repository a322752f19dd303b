"""A Bayer image demosaiced by bayerfill, beside its raw input: a synthetic scene sampled
through a GRBG colour filter, then interpolated back to RGB on four parallel tasks.

    PYTHONPATH=build/python python3 examples/python/demosaic.py [OUTDIR]
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import quarix


def scene(height, width):
    """Colour bands and discs: an RGB image, uint8."""
    y, x = np.mgrid[0:height, 0:width]
    rgb = np.empty((height, width, 3))
    rgb[..., 0] = x / width
    rgb[..., 1] = y / height
    rgb[..., 2] = 0.5 + 0.5 * np.sin(x / 9.0) * np.cos(y / 13.0)
    for cx, cy, r, colour in [(0.3, 0.4, 0.15, (1, 0.1, 0.1)), (0.7, 0.6, 0.2, (0.1, 0.2, 1))]:
        inside = (x - cx * width) ** 2 + (y - cy * height) ** 2 < (r * height) ** 2
        rgb[inside] = colour
    return (rgb * 255).round().astype(np.uint8)


def mosaic(rgb):
    """What a sensor behind a GRBG filter records: one colour a site, M x N."""
    raw = np.empty(rgb.shape[:2], dtype=np.uint8, order="F")  # Fortran order: lent, not copied
    raw[0::2, 0::2] = rgb[0::2, 0::2, 1]  # even rows: G R G R ...
    raw[0::2, 1::2] = rgb[0::2, 1::2, 0]
    raw[1::2, 0::2] = rgb[1::2, 0::2, 2]  # odd rows: B G B G ...
    raw[1::2, 1::2] = rgb[1::2, 1::2, 1]
    return raw


def main(outdir):
    truth = scene(240, 320)
    raw = mosaic(truth)
    rgb = quarix.bayerfill(raw, "grbg")
    error = np.abs(rgb.astype(int) - truth).mean()
    figure, axes = plt.subplots(1, 3, figsize=(13, 3.8))
    for ax, image, title in [(axes[0], raw, "raw GRBG mosaic"), (axes[1], rgb, "bayerfill"),
                             (axes[2], truth, "scene")]:
        ax.imshow(image, cmap="gray" if image.ndim == 2 else None, interpolation="nearest")
        ax.set_title(title)
        ax.axis("off")
    figure.suptitle(f"quarix.bayerfill: mean error {error:.2f} levels")
    figure.tight_layout()
    path = os.path.join(outdir, "demosaic.png")
    figure.savefig(path, dpi=100)
    print(f"demosaic: {raw.shape[1]}x{raw.shape[0]} mosaic, mean error {error:.2f}; picture {path}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
