@ECHO OFF
REM The desktop's program for the file's type; needs xdg-open (xdg-utils).
xdg-open %1
PAUSE
