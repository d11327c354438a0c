@echo off
rem Orbitrant's nightly move for Windows: the command that the Task
rem Scheduler task (orbitrant-nightly.xml) or a BBS's nightly maintenance
rem event runs, after the door game's own maintenance and while no one is in
rem the game. Keep it beside orbitrant.exe (in C:\Orbitrant, say), and fill
rem in the game's data folder (where TWPLAN.DAT is) on the first set line
rem below; the second one, the folder of orbitrant.exe, is this script's own
rem unless you change it. Either may come from the environment instead
rem (ORBITRANT_GAME_DIR, ORBITRANT_DIR), which goes first. The folders' names
rem may hold spaces, parentheses and ampersands, and the game's folder may be
rem a network path (\\server\share\tw2): the move is given it with -C, and
rem the script never changes its current folder.
rem
rem The move's lines are added to orbitrant.log in the game's folder, between
rem a line that says which try it is and one with the move's exit status.
rem When the game files were locked (exit status 75, busy), the move is tried
rem again, up to ORBITRANT_TRIES times in all (3), ORBITRANT_WAIT_SECONDS
rem apart (300). The script ends with the move's exit status: 0 done,
rem 1 failed, 2 usage (also a game folder that is not there, which is said
rem on the error output), 75 busy.

setlocal
if not defined ORBITRANT_GAME_DIR set "ORBITRANT_GAME_DIR=C:\BBS\DOORS\TW2"
if not defined ORBITRANT_DIR set "ORBITRANT_DIR=%~dp0"
if not defined ORBITRANT_TRIES set ORBITRANT_TRIES=3
if not defined ORBITRANT_WAIT_SECONDS set ORBITRANT_WAIT_SECONDS=300

rem The folders without a backslash at their end ("-C "C:\TW2\"" would give
rem the move a quotation mark at the end of the name), then the program and
rem the log. No parenthesised block follows: a ")" in a folder's name would
rem end it.
if "%ORBITRANT_GAME_DIR:~-1%"=="\" set "ORBITRANT_GAME_DIR=%ORBITRANT_GAME_DIR:~0,-1%"
if "%ORBITRANT_DIR:~-1%"=="\" set "ORBITRANT_DIR=%ORBITRANT_DIR:~0,-1%"
set "ORBITRANT=%ORBITRANT_DIR%\orbitrant.exe"
set "LOG=%ORBITRANT_GAME_DIR%\orbitrant.log"
if not exist "%ORBITRANT_GAME_DIR%\" goto no_game_dir
if not exist "%ORBITRANT%" goto no_program

set TRY=1
:again
>>"%LOG%" echo %DATE% %TIME% nightly move, try %TRY% of %ORBITRANT_TRIES%
"%ORBITRANT%" -C "%ORBITRANT_GAME_DIR%" MOVE >>"%LOG%" 2>&1
set STATUS=%ERRORLEVEL%
>>"%LOG%" echo %DATE% %TIME% nightly move ended with status %STATUS%
if not "%STATUS%"=="75" goto done
if %TRY% geq %ORBITRANT_TRIES% goto done
set /a TRY+=1
rem ping waits where timeout cannot (it needs a console's input): one
rem second between each of its ORBITRANT_WAIT_SECONDS + 1 echoes.
set /a PINGS=ORBITRANT_WAIT_SECONDS+1
ping -n %PINGS% 127.0.0.1 >nul 2>&1
goto again

:no_game_dir
echo nightly-event: the game's folder "%ORBITRANT_GAME_DIR%" is not there 1>&2
exit /b 2

:no_program
echo nightly-event: the program "%ORBITRANT%" is not there 1>&2
>>"%LOG%" echo %DATE% %TIME% nightly move not run: the program "%ORBITRANT%" is not there
exit /b 1

:done
exit /b %STATUS%
