// Writes the seed corpus of the JSON text fuzzer: texts where the JSON text pass and the library
// could part ways (a byte-order mark, comments ended by a carriage return, numbers with a sign, right
// after another, without fraction digits or beyond the range of doubles, escapes and white space), and a
// unit-calibration document.
#include "SeedCorpus.h"

int main(int argc, char** argv)
{
    using namespace std::string_view_literals;
    return TestSupport::writeSeeds(
        TestSupport::corpusFolder(argc, argv),
        {"\xEF\xBB\xBF[1.25,2.5,0.75]"sv,
         "\xEF\xBB\xBF[1.,2.,3.]"sv,
         "\xEF\xBB\xBF\xEF\xBB\xBF[1.5]"sv,
         "[0.5, // 7.5\r 1.5e1, // 2.5\r\n -0.25 // 3.5\n, 4.5]"sv,
         "{\"a\": 1.5 /* 2.5 **/, \"b\": 4e-1} /*/"sv,
         "[+1.5, +2, +.5, +1e2, -0, -, -.5e+1]"sv,
         "[1.5, +Infinity]"sv,
         "[+]"sv,
         "[1.5e-400, -1.5e-400, 2e-320, 1e308, 1.5e+3, 1E-2]"sv,
         "[0.5,\n 1.e400]"sv,
         "[1e, 1E+]"sv,
         "[18446744073709551615, 18446744073709551616, -9223372036854775809, 0012.50]"sv,
         "[\"\\\"1.5 // \\\\\", \"\\u00e9 /* 2.5\", \"\\\\\", 3.5, \"\\\"\", 4.5]"sv,
         "\t[ 1.5 ,\r\n2.5\r,\n3.5 ]\n 6.5 \"7.5"sv,
         "{\"a\":[1.5,{\"b\":-2.5e-3}],\"c\":\"x\"} 9.5 /* 1.5"sv,
         "\0[1.5]"sv,
         "[1.5\0]"sv,
         "5+1.5"sv,
         "[5-1.5]"sv,
         "[1, ++1.5]"sv,
         "[1, -.-]"sv,
         R"({"CameraSn":"1","Date":"2024.06.11","white-balance-tables":{"0":{"2000":[0.7,3.6,2.1],)"
         R"("5600":[2.0,1.6,0.9]},"1":{"3200":[1.4,2.4,1.4]}}})"sv});
}
