! The reference side of the formatted I/O benchmark: writes n single precision values to a
! file through a format (or list-directed), reads them back, and prints the two times in
! seconds. Usage: format_gfortran <mode 1|2|3> <n> <file>
!   1: (1P,6E14.6)   2: (6F14.6)   3: list-directed
program format_gfortran
  implicit none
  integer :: mode, n, i, ios
  integer(8) :: t0, t1, t2, rate, seed
  character(len=256) :: arg, file
  real, allocatable :: x(:), y(:)
  call get_command_argument(1, arg); read(arg, *) mode
  call get_command_argument(2, arg); read(arg, *) n
  call get_command_argument(3, file)
  allocate(x(n), y(n))
  seed = 12345_8
  do i = 1, n
    seed = mod(seed * 1103515245_8 + 12345_8, 2147483648_8)
    x(i) = real(mod(seed, 2000001_8) - 1000000_8) / 1000.0
  end do
  open(10, file=trim(file), status='replace', form='formatted')
  call system_clock(t0, rate)
  select case (mode)
  case (1)
    write(10, '(1P,6E14.6)') x
  case (2)
    write(10, '(6F14.6)') x
  case default
    write(10, *) x
  end select
  flush(10)
  call system_clock(t1)
  rewind(10)
  select case (mode)
  case (1)
    read(10, '(1P,6E14.6)', iostat=ios) y
  case (2)
    read(10, '(6F14.6)', iostat=ios) y
  case default
    read(10, *, iostat=ios) y
  end select
  call system_clock(t2)
  close(10, status='delete')
  if (ios /= 0) then
    write(*, '(A,I0)') 'read failed ', ios
    stop 1
  end if
  write(*, '(2F12.6)') real(t1 - t0, 8) / real(rate, 8), real(t2 - t1, 8) / real(rate, 8)
end program
