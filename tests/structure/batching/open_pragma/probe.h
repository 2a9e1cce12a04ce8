/*
 * Declares the Value() that value.cpp defines as the size of a struct.
 */
#pragma once
namespace probe {
double Value();
}
