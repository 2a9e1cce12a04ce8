// Veltasvc: the update service.
#include "update/service/update_service.h"

int main(int argc, char** argv) { return velta::update::RunUpdateService(argc, argv); }
