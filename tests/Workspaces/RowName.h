#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kelvra::test {

// Names each row of a parameterised table after its `name` field.
template <typename Row> std::string rowName(const testing::TestParamInfo<Row>& row) {
    return row.param.name;
}

} // namespace kelvra::test
