import { deflateSync } from "node:zlib";

// Images made by the suites themselves: PNGs, written by hand so that no
// image library is needed to test the photos.

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Buffer): number {
  let c = 0xffffffff;
  for (const byte of bytes) c = (CRC_TABLE[(c ^ byte) & 0xff] as number) ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** An RGB PNG of `width` x `height` whose pixel at (x, y) is `pixel(x, y)`. */
export function pngImage(width: number, height: number, pixel: (x: number, y: number) => readonly number[]): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (1 + width * 3));
  let at = 0;
  for (let y = 0; y < height; y++) {
    rows[at++] = 0;
    for (let x = 0; x < width; x++) {
      for (const value of pixel(x, y)) rows[at++] = Math.max(0, Math.min(255, Math.round(value)));
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** A pattern whose colours depend on `seed`, so that each test's photo is a photo of its own. */
export function patternImage(width: number, height: number, seed: number): Buffer {
  return pngImage(width, height, (x, y) => [(x * 7 + seed) & 0xff, (y * 5 + seed * 3) & 0xff, (x ^ y ^ seed) & 0xff]);
}

/** A small PNG of one colour. */
export function plainImage(red: number, green: number, blue: number, size = 8): Buffer {
  return pngImage(size, size, () => [red, green, blue]);
}

/** A studio shot of sorts: a shaded object of `colour` on a soft, lit backdrop. */
export function productPhoto(colour: readonly number[], shape: "round" | "box", width = 800, height = 600): Buffer {
  return pngImage(width, height, (x, y) => {
    const dx = (x - width / 2) / (height * 0.3);
    const dy = (y - height * 0.52) / (height * 0.3);
    const inside = shape === "round" ? dx * dx + dy * dy < 1 : Math.abs(dx) < 1.1 && Math.abs(dy) < 0.8;
    if (inside) {
      const light = 1.15 - 0.45 * Math.min(1, Math.hypot(dx + 0.35, dy + 0.35) / 1.3);
      return colour.map((c) => c * light);
    }
    const shadow = Math.max(0, 1 - Math.hypot(dx, (y - height * 0.85) / (height * 0.06)) / 1.4);
    const backdrop = 236 - (y / height) * 30 - shadow * 40;
    return [backdrop, backdrop, backdrop];
  });
}
