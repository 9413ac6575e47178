// Fixed-width decimal digits written in place, for the texts made for every row of a long
// list: snprintf's reading of its format cost more than the rest of such a row.
#pragma once

namespace tarvik {

// The last `width` digits of value, zero-padded, at `at`; returns the position after them.
inline char* PutDigits(char* at, unsigned value, int width) {
    for (int i = width; i-- > 0;) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

}  // namespace tarvik
