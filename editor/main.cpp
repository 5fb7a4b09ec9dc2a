/*
 * Hands the command line to EditorMain() and returns its exit code.
 */
#include "editor/editor_app.h"

int main(int argc, char** argv) {
  return kriledit::EditorMain(argc, argv);
}
