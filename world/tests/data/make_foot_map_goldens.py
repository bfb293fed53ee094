"""Writes the golden foot-print maps of the two-frame scene in world/tests/foot_map_command_test.cpp.

They are made here, apart from the plug-in, from where the prints must land: a 2 x 2 print with
dark pixels at (row 0, column 0) and (row 1, column 1), one world unit a print pixel, stamped by a
foot on a base plane 15 units wide mapped to 15 x 15 pixels (one unit a pixel, x mirrored, the
plane's origin in the middle of pixel (7, 7)).

  frame 1: foot at (0, 0.5, 0), agent unturned  -> dark (7, 7) and (6, 8)
  frame 2: foot at (3, 0.5, -2), agent turned 90 degrees about Y -> dark (9, 4) and (8, 3);
           frame 1's prints faded by 127 (a life of 1)

Pixels (row, column) count rows from the bottom. The files are uncompressed 32-bit TGA with the
bottom-left origin: an 18-byte header, then blue, green, red, alpha per pixel, bottom row first.
Run from this folder: python3 make_foot_map_goldens.py
"""
import struct

M = 15


def foot_map(dark, faded):
    pixels = [[(255, 255, 255, 0)] * M for _ in range(M)]
    for row, column in faded:
        pixels[row][column] = (127, 127, 127, 0)
    for row, column in dark:
        pixels[row][column] = (0, 0, 0, 0)
    header = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0]) + struct.pack("<HH", M, M) + bytes([32, 8])
    body = b"".join(bytes([b, g, r, a]) for line in pixels for (r, g, b, a) in line)
    return header + body


with open("walk.0001.tga", "wb") as out:
    out.write(foot_map(dark=[(7, 7), (6, 8)], faded=[]))
with open("walk.0002.tga", "wb") as out:
    out.write(foot_map(dark=[(9, 4), (8, 3)], faded=[(7, 7), (6, 8)]))
