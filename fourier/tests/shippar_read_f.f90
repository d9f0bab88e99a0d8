! Reads the two matrices of a ship-parameter file as the Fortran runtime does: the first
! npatch + 40 lines are skipped, then two lines, six rows (1P,6E12.3), two lines, six rows.
! Prints the 72 values, one per line, with ES16.8.
program shippar_read_f
  implicit none
  character(len=256) :: name, arg
  integer :: npatch, i, k
  real :: a(6, 6), b(6, 6)
  call get_command_argument(1, name)
  call get_command_argument(2, arg)
  read (arg, *) npatch
  open (10, file=trim(name), status='old', action='read')
  do i = 1, npatch + 42
    read (10, *)
  end do
  do i = 1, 6
    read (10, '(1P,6E12.3)') (a(i, k), k = 1, 6)
  end do
  read (10, *)
  read (10, *)
  do i = 1, 6
    read (10, '(1P,6E12.3)') (b(i, k), k = 1, 6)
  end do
  close (10)
  do k = 1, 6
    do i = 1, 6
      print '(ES16.8)', a(i, k)
    end do
  end do
  do k = 1, 6
    do i = 1, 6
      print '(ES16.8)', b(i, k)
    end do
  end do
end program shippar_read_f
