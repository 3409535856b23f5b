#include <cstdio>
#include <cstdlib>

int main() {
  const char* root = std::getenv("KALVOR_ROOT");
  std::printf("Kalvor: device root %s\n", root ? root : "device");
  return 0;
}
