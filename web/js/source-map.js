// Source positions of the system are byte offsets into the source as it was
// read; the editor holds the text with line ends as "\n".  This maps one to
// the other.

// For the bytes of a source: the text the editor shows and, per byte offset
// (0..length), the character index in that text.
export class SourceMap {
  constructor(bytes) {
    this.bytes = bytes;
    const index = new Int32Array(bytes.length + 1);
    let chars = 0;
    let i = 0;
    while (i < bytes.length) {
      const b = bytes[i];
      let n = 1,
        units = 1;
      if (b === 0x0d && bytes[i + 1] === 0x0a) {
        units = 0;
      } else if (b >= 0xf0 && b < 0xf8) {
        n = 4;
        units = 2;
      } else if (b >= 0xe0) {
        n = 3;
      } else if (b >= 0xc0) {
        n = 2;
      }
      if (n > 1) {
        // A broken sequence counts byte by byte, as the decoder replaces it.
        for (let k = 1; k < n; ++k)
          if (i + k >= bytes.length || (bytes[i + k] & 0xc0) !== 0x80) {
            n = 1;
            units = 1;
            break;
          }
      }
      for (let k = 0; k < n; ++k) index[i + k] = chars;
      chars += units;
      i += n;
    }
    index[bytes.length] = chars;
    this.index = index;
    this.text = new TextDecoder("utf-8").decode(bytes).replace(/\r\n/g, "\n").replace(/\r/g, "\n");
  }
  static fromText(text) {
    return new SourceMap(new TextEncoder().encode(text));
  }
  char(byteOffset) {
    if (byteOffset <= 0) return 0;
    return this.index[Math.min(byteOffset, this.bytes.length)];
  }
  // Byte offset of a character index (the first byte that maps at or beyond it).
  byte(charIndex) {
    let lo = 0,
      hi = this.bytes.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.index[mid] < charIndex) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }
}
