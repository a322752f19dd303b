"""A contact sheet of a video: a clip written with quarix.media.write (H.264), read back frame by
frame with quarix.media.Reader as row-major arrays, twelve frames laid out with their times.

    PYTHONPATH=build/python python3 examples/python/contact_sheet.py [OUTDIR] [VIDEO]
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import quarix


def moving_pattern(frames, height, width):
    """A ball crossing colour bars: frames x height x width x 3, uint8."""
    y, x = np.mgrid[0:height, 0:width]
    bars = np.stack([(x // 40) % 2, (x // 80) % 2, (y // 30) % 2], axis=-1) * 180 + 40
    video = np.empty((frames, height, width, 3), dtype=np.uint8)
    for k in range(frames):
        cx, cy = width * k / frames, height / 2 + height / 3 * np.sin(k / 6)
        ball = (x - cx) ** 2 + (y - cy) ** 2 < 20 ** 2
        video[k] = np.where(ball[..., None], [255, 255, 0], bars)
    return video


def main(outdir, video=None):
    if video is None:
        video = os.path.join(outdir, "pattern.mp4")
        quarix.media.write(video, moving_pattern(75, 180, 320), rate=25, quality=80)
    with quarix.media.Reader(video, layout="rows", audio=False) as reader:
        frames = [frame.video for frame in reader]
        step = reader.sample_time
    chosen = np.linspace(0, len(frames) - 1, 12).round().astype(int)
    figure, axes = plt.subplots(3, 4, figsize=(12, 6.2))
    for ax, k in zip(axes.flat, chosen):
        ax.imshow(frames[k])
        ax.set_title(f"frame {k}, {k * step:.2f} s", fontsize=9)
        ax.axis("off")
    figure.suptitle(f"{os.path.basename(video)}: {len(frames)} frames of "
                    f"{frames[0].shape[1]}x{frames[0].shape[0]}")
    figure.tight_layout()
    path = os.path.join(outdir, "contact_sheet.png")
    figure.savefig(path, dpi=100)
    print(f"contact_sheet: {len(frames)} frames of {video}; picture {path}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".", *sys.argv[2:3])
