"""PyAV's side of the reader benchmark: one H.264 file decoded (frame threads, as the reader and
the ffmpeg tool decode, as many as FFmpeg chooses or the number given), each frame turned into an
H x W x 3 numpy array by to_ndarray(format="rgb24") or left decoded, timed one run at a time on
request.

    pyav_decode.py
    stdin: "PATH rgb24 [THREADS]" or "PATH decode [THREADS]" per run
    ->  stdout: "seconds frames" per run
"""
import gc
import sys
import time

import av

for request in sys.stdin:
    path, mode, *threads = request.split()
    start = time.perf_counter()
    frames = 0
    with av.open(path) as container:
        stream = container.streams.video[0]
        stream.thread_type = "AUTO"
        if threads:
            stream.thread_count = int(threads[0])
        for frame in container.decode(stream):
            if mode == "rgb24":
                frame.to_ndarray(format="rgb24")
            frames += 1
    elapsed = time.perf_counter() - start
    # PyAV's containers sit in reference cycles: without a collection, each run's decoder with
    # its frame threads' pictures stays (about 0.4 GB a 3840 x 2160 run). Outside the clock.
    gc.collect()
    print(f"{elapsed:.6f} {frames}", flush=True)
