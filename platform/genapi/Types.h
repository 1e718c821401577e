#pragma once

#include <string>
#include <vector>

namespace GenICam_3_0 {

using gcstring = std::string;
using gcstring_vector = std::vector<gcstring>;

}  // namespace GenICam_3_0

namespace GenApi_3_0 {

using GenICam_3_0::gcstring;
using GenICam_3_0::gcstring_vector;

}  // namespace GenApi_3_0
